// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

class TTextLineReader;

// Reads the card records of an ADIF text whole, each as the bytes it stands in: a record begins
// on a line that begins with the call tag and runs to the end of the line that holds its "<EOR>".
// A field's data may hold line breaks (a card's message often does): its declared length says
// where it ends, so the lines it runs over belong to the record. A line that begins with the call
// tag always begins a new record, so that a wrong length cannot swallow the records after it.
class TAdifRecordReader {
  public:
    // Longer records are ended there: no card record comes near it.
    static constexpr std::size_t MaxRecord = 1024 * 1024;

    explicit TAdifRecordReader(TTextLineReader& lines) : lines_(lines) {}

    // False at the end of the data.
    bool Next(std::string& record);
    // The lines outside every record that are not blank, so far.
    long StrayLines() const { return stray_; }

  private:
    enum class TScan { Ended, FieldData, BetweenFields };
    TScan Scan(const std::string& record);
    bool ReadLine(std::string_view& line);

    TTextLineReader& lines_;
    std::optional<std::string> ahead_; // a record's first line, read while ending the one before
    std::size_t scanned_ = 0;          // of the record in hand
    std::size_t dataLeft_ = 0;         // bytes of the field in hand still to come
    long stray_ = 0;
};

// The fields of one whole record by their names in upper case, each value the bytes its tag
// declares (fewer where the record ends first), a message's line breaks included. Tags without a
// length ("<EOR>", a stray "<" in text) hold no value; a name that comes twice keeps its first.
using TRecordFields = std::map<std::string, std::string, std::less<>>;
TRecordFields RecordFields(std::string_view record);
// The field's value; empty when the record has none.
std::string_view FieldOf(const TRecordFields& fields, std::string_view name);

// The line a record begins with: all the card loop reads of it, as it reads an export line by
// line.
std::string_view FirstLine(std::string_view record);

} // namespace tarvelin
