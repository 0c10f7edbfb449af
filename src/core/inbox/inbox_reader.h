// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/byte_source.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// What the card loop keeps of the record lines read so far. A line only overwrites the fields it
// supplies, so a value missing from one record carries over from the one before.
struct TQSLFields {
    std::string Callsign;
    std::string Date;
    std::string Year;
    std::string Month;
    std::string Day;
    std::string Time;
    std::string Hour;
    std::string Min;
    std::string Band;
    std::string Mode;

    bool operator==(const TQSLFields&) const = default;
};

// A card record is a line that starts with the call tag, byte for byte.
bool IsRecordLine(std::string_view line);

// Splits text into tokens: runs of bytes above 32, or double-quoted tokens in which two quotes
// stand for one. Quoted tokens are unescaped inside `text`, so the views point into it.
void TokeniseLine(std::string& text, std::vector<std::string_view>& tokens);

// Reads call, date, time, band and mode from one record line into fields. Throws EListError when
// a key is the line's last token.
void ReadQSLFields(std::string_view MyLine, TQSLFields& fields);

// Number of card record lines in the inbox export at InboxFile. Throws EInOutError when the
// file cannot be opened.
int eQSLCountInbox(const std::string& InboxFile);
// The same count of an export from any source, such as bytes in memory.
int eQSLCountInbox(TByteSource& inbox);

} // namespace tarvelin
