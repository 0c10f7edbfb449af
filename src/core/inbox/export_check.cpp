// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inbox/export_check.h"

#include "core/base/text_lines.h"

namespace tarvelin {
namespace {

constexpr std::string_view HeaderEnd = "<EOH>";
constexpr std::string_view RecordEnd = "<EOR>";

} // namespace

bool IsWholeExport(std::string_view bytes, bool lengthMet) {
    // A Ctrl-Z ends the data for the inbox reader too.
    const std::string_view data = bytes.substr(0, bytes.find('\x1a'));
    const std::size_t headerEnd = FindIgnoreCase(data, HeaderEnd);
    if (headerEnd == std::string_view::npos) {
        return false;
    }
    if (lengthMet) {
        return true;
    }
    // Whatever the cut fell on (a field, a tag, the start of the next record), the text then
    // ends elsewhere than at a record's end. Blanks and line ends after it are no content.
    std::string_view records = data.substr(headerEnd + HeaderEnd.size());
    while (!records.empty() && static_cast<unsigned char>(records.back()) <= 32) {
        records.remove_suffix(1);
    }
    return records.empty() ||
           (records.size() >= RecordEnd.size() &&
            EqualsIgnoreCase(records.substr(records.size() - RecordEnd.size()), RecordEnd));
}

} // namespace tarvelin
