// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelin {

class TByteSource;
class TTextLineReader;

// Every card record eQSL has exported for one account into one card folder, once each: one
// record per card name (call, date, time, band and mode), a later record replacing an earlier
// one, each record's bytes as eQSL sent them. It lives in the card folder as an ADIF file that a
// logger can import, and the card loop goes over its records whose card is missing, so that a
// card left out on an earlier night is asked again without a whole export.
class TInboxCollection {
  public:
    // The one collection of a card folder before each account kept its own: the account it names
    // takes it over.
    static constexpr const char* SharedFileName = "eqsl-inbox.adi";

    enum class TRead {
        Read,    // the file was there and whole
        Missing, // no file
        Damaged, // not ours, cut, or unreadable: the collection is empty
        Held,    // there, but it could not be opened (another program holds it): ReadFault says
                 // why; the collection is empty
    };
    // Replaces what the collection holds with the file's records.
    TRead Read(const std::string& file);
    // The same from any source, such as bytes in memory.
    TRead Read(TByteSource& source);

    // Takes in the card records of an export file, in order; returns how many card names were
    // new to the collection. The export's records that name no card (a key without its value)
    // are kept under their own bytes and listed in unnamed. Throws EInOutError when the file
    // cannot be opened.
    long Merge(const std::string& exportFile, std::set<std::string>* unnamed = nullptr);

    // The account a collection file was kept for, as its header names it; nothing for a file
    // that is missing, not whole in its header, or names none.
    static std::optional<std::string> Account(const std::string& file);

    // The whole file: an ADIF header naming the program, the account and the time of this update,
    // then every record, each beginning on a line of its own.
    std::string Text(std::string_view user, std::chrono::system_clock::time_point now) const;

    const std::string& ReadFault() const { return readFault_; }
    std::size_t Size() const { return records_.size(); }
    // The records, in the order their card names first came.
    const std::vector<std::string>& Records() const { return records_; }

  private:
    std::string readFault_;
    TRead ReadLines(TTextLineReader& reader);
    void Take(std::string_view record, const std::string& key);

    std::vector<std::string> records_;
    std::unordered_map<std::string, std::size_t> index_; // card name to record
};

} // namespace tarvelin
