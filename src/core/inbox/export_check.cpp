// SPDX-License-Identifier: GPL-3.0-or-later
#include "inbox/export_check.h"

#include "base/text_lines.h"
#include "inbox/inbox_reader.h"

namespace tarvelin {
namespace {

constexpr std::string_view CallTag = "<CALL:";
constexpr std::string_view RecordEnd = "<EOR>";

// The last line that is a card record; empty when there is none. Looked for from the end, as an
// export may be hundreds of megabytes.
std::string_view LastRecordLine(std::string_view data) {
    std::size_t at = data.rfind(CallTag);
    while (at != std::string_view::npos && at > 0 && data[at - 1] != '\r' && data[at - 1] != '\n') {
        at = data.rfind(CallTag, at - 1);
    }
    if (at == std::string_view::npos) {
        return {};
    }
    const std::string_view line = data.substr(at);
    return line.substr(0, line.find_first_of("\r\n"));
}

} // namespace

bool IsWholeExport(std::string_view bytes, bool lengthMet) {
    // A Ctrl-Z ends the data for the inbox reader too.
    const std::string_view data = bytes.substr(0, bytes.find('\x1a'));
    if (!ContainsIgnoreCase(data, "<EOH>")) {
        return false;
    }
    if (lengthMet) {
        return true;
    }
    std::string_view last = LastRecordLine(data);
    if (last.empty()) {
        return true;
    }
    while (!last.empty() && static_cast<unsigned char>(last.back()) <= 32) {
        last.remove_suffix(1);
    }
    return last.size() >= RecordEnd.size() &&
           EqualsIgnoreCase(last.substr(last.size() - RecordEnd.size()), RecordEnd);
}

} // namespace tarvelin
