// SPDX-License-Identifier: GPL-3.0-or-later
// An inbox export, from memory. The first byte chooses the size of the pieces the reader gets, so
// that line ends, CR LF pairs and Ctrl-Z fall across refills as they do in exports of many
// megabytes. The lines read are the lines of the text up to a Ctrl-Z; the count is that of their
// record lines, whatever the pieces; every line's fields are read; and the export check agrees
// with those lines on whether the export is whole. Each line's end is told as it stood, and the
// whole records are as many as the record lines, each the text's own bytes, in order.
#include "core/base/errors.h"
#include "core/base/text_lines.h"
#include "core/inbox/adif_records.h"
#include "core/inbox/export_check.h"
#include "core/inbox/inbox_reader.h"
#include "core/inbox/is_numeric.h"
#include "core/inbox/text_line_reader.h"
#include "memory_byte_source.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using tarvelin::testing::TSlicedByteSource;

// The lines of text, each ended by CR LF, CR or LF; an end at the very end adds no line.
class TLines {
  public:
    explicit TLines(std::string_view text) : rest_(text) {}

    bool Next(std::string_view& line) {
        if (rest_.empty()) {
            return false;
        }
        const std::size_t end = std::min(rest_.find_first_of("\r\n"), rest_.size());
        line = rest_.substr(0, end);
        lineEnd_ = rest_.substr(end, rest_.substr(end, 2) == "\r\n" ? 2 : 1);
        rest_.remove_prefix(std::min(rest_.size(), end + (rest_.substr(end, 2) == "\r\n" ? 2 : 1)));
        return true;
    }
    std::string_view LineEnd() const { return lineEnd_; }

  private:
    std::string_view rest_;
    std::string_view lineEnd_;
};

// Whole as the run judges an export whose length was not announced: a header end, and a last
// line with content after it, if any, that ends with the record end, blanks after it allowed.
bool WholeByLines(bool headerEnd, std::string_view lastContent) {
    if (!headerEnd || lastContent.empty()) {
        return headerEnd;
    }
    const std::string_view last = tarvelin::Trim(lastContent);
    return last.size() >= 5 && tarvelin::EqualsIgnoreCase(last.substr(last.size() - 5), "<EOR>");
}

// The part of a line that comes after the header's end, once that end has been seen.
std::string_view AfterHeaderEnd(std::string_view line, bool& seen) {
    if (seen) {
        return line;
    }
    const std::size_t at = tarvelin::FindIgnoreCase(line, "<EOH>");
    if (at == std::string_view::npos) {
        return {};
    }
    seen = true;
    return line.substr(at + 5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t pieceSize = data[0] == 0xFF ? bytes.size() + 1 : data[0] + 1u;
    const std::string_view text = bytes.substr(0, bytes.find('\x1a'));

    TSlicedByteSource source(bytes, pieceSize);
    tarvelin::TTextLineReader reader(source);
    TLines expected(text);
    tarvelin::TQSLFields fields;
    std::string_view line;
    std::string_view expectedLine;
    bool headerSeen = false;
    std::string lastContent;
    int records = 0;
    while (reader.ReadLine(line)) {
        if (!expected.Next(expectedLine) || line != expectedLine ||
            reader.LineEnd() != expected.LineEnd()) {
            __builtin_trap();
        }
        if (tarvelin::IsRecordLine(line)) {
            ++records;
        }
        if (const std::string_view after = AfterHeaderEnd(line, headerSeen);
            !tarvelin::Trim(after).empty()) {
            lastContent = after;
        }
        try {
            tarvelin::ReadQSLFields(line, fields);
        } catch (const tarvelin::EListError&) {
        }
        (void)tarvelin::IsNumeric(line);
    }
    if (expected.Next(expectedLine)) {
        __builtin_trap();
    }

    TSlicedByteSource whole(bytes, bytes.size() + 1);
    if (tarvelin::eQSLCountInbox(whole) != records) {
        __builtin_trap();
    }
    TSlicedByteSource again(bytes, pieceSize);
    tarvelin::TTextLineReader lines(again);
    tarvelin::TAdifRecordReader recordReader(lines);
    std::string record;
    std::size_t at = 0;
    int wholeRecords = 0;
    while (recordReader.Next(record)) {
        const std::size_t found = text.find(record, at);
        if (!tarvelin::IsRecordLine(record) || found == std::string_view::npos) {
            __builtin_trap();
        }
        at = found + record.size();
        ++wholeRecords;
    }
    if (wholeRecords != records) {
        __builtin_trap();
    }
    const bool headerEnd = tarvelin::ContainsIgnoreCase(text, "<EOH>");
    if (tarvelin::IsWholeExport(bytes, true) != headerEnd ||
        tarvelin::IsWholeExport(bytes, false) != WholeByLines(headerEnd, lastContent)) {
        __builtin_trap();
    }
    return 0;
}
