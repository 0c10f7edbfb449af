// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inbox/adif_records.h"

#include "core/base/text_lines.h"
#include "core/inbox/inbox_reader.h"
#include "core/inbox/text_line_reader.h"

#include <algorithm>
#include <charconv>

namespace tarvelin {
namespace {

bool IsBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// The data length a field's tag declares ("CALL:5" or "QSLMSG:12:S"); nothing for a tag that
// declares none.
std::optional<std::size_t> DeclaredLength(std::string_view tag) {
    const std::size_t colon = tag.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view digits = tag.substr(colon + 1);
    digits = digits.substr(0, digits.find(':'));
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return length;
}

} // namespace

std::string_view FirstLine(std::string_view record) {
    return record.substr(0, record.find_first_of("\r\n"));
}

bool TAdifRecordReader::ReadLine(std::string_view& line) {
    if (ahead_) {
        line = *ahead_;
        return true;
    }
    return lines_.ReadLine(line);
}

bool TAdifRecordReader::Next(std::string& record) {
    std::string_view line;
    for (;;) {
        if (!ReadLine(line)) {
            return false;
        }
        if (IsRecordLine(line)) {
            break;
        }
        stray_ += IsBlank(line) ? 0 : 1;
        ahead_.reset();
    }
    record.assign(line);
    ahead_.reset();
    scanned_ = 0;
    dataLeft_ = 0;
    std::string lineEnd(lines_.LineEnd());
    for (TScan scan = Scan(record); scan != TScan::Ended; scan = Scan(record)) {
        if (lineEnd.empty() || !lines_.ReadLine(line)) {
            break;
        }
        // Between fields a blank line or the next record's first line ends a record that has no
        // "<EOR>"; inside a field's data only the next record's first line does.
        if (IsRecordLine(line) || (scan == TScan::BetweenFields && IsBlank(line)) ||
            record.size() + lineEnd.size() + line.size() > MaxRecord) {
            if (IsRecordLine(line)) {
                ahead_.emplace(line);
            } else {
                stray_ += IsBlank(line) ? 0 : 1;
            }
            break;
        }
        record += lineEnd;
        record += line;
        lineEnd = lines_.LineEnd();
    }
    return true;
}

// Goes on from where the last scan of the record stopped.
TAdifRecordReader::TScan TAdifRecordReader::Scan(const std::string& record) {
    std::size_t at = scanned_;
    while (at < record.size()) {
        if (dataLeft_ > 0) {
            const std::size_t skip = std::min(dataLeft_, record.size() - at);
            at += skip;
            dataLeft_ -= skip;
            continue;
        }
        const std::size_t open = record.find('<', at);
        if (open == std::string::npos) {
            at = record.size();
            break;
        }
        const std::size_t close = record.find('>', open);
        if (close == std::string::npos) {
            // No tag runs over a line's end: a "<" without its ">" is text between fields, so
            // that no line is searched twice.
            at = record.size();
            break;
        }
        const std::string_view tag(record.data() + open + 1, close - open - 1);
        if (EqualsIgnoreCase(tag, "EOR")) {
            scanned_ = record.size();
            return TScan::Ended;
        }
        dataLeft_ = DeclaredLength(tag).value_or(0);
        at = close + 1;
    }
    scanned_ = at;
    return dataLeft_ > 0 ? TScan::FieldData : TScan::BetweenFields;
}

TRecordFields RecordFields(std::string_view record) {
    TRecordFields fields;
    std::size_t at = 0;
    while (at < record.size()) {
        const std::size_t open = record.find('<', at);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = record.find('>', open);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view tag = record.substr(open + 1, close - open - 1);
        // A "<" in a message or between fields is no tag: the next one may be.
        if (tag.find_first_of("< \t\r\n") != std::string_view::npos) {
            at = open + 1;
            continue;
        }
        at = close + 1;
        if (EqualsIgnoreCase(tag, "EOR")) {
            break;
        }
        const std::optional<std::size_t> length = DeclaredLength(tag);
        if (!length) {
            continue;
        }
        std::string name(tag.substr(0, tag.find(':')));
        std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        const std::string_view value = record.substr(at, *length);
        at += value.size();
        if (!name.empty()) {
            fields.emplace(std::move(name), std::string(value));
        }
    }
    return fields;
}

std::string_view FieldOf(const TRecordFields& fields, std::string_view name) {
    const auto found = fields.find(name);
    return found != fields.end() ? std::string_view(found->second) : std::string_view();
}

} // namespace tarvelin
