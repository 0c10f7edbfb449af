// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/awards/confirmations.h"
#include "core/run/run_clock.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelin {

// What a card's record says of its contact, as a ham reads it beside the picture.
struct TCardRecord {
    TConfirmation Proof;
    std::string GridSquare; // as the record writes it: "JN61fw"
    std::string Message;    // their words on the card, line breaks and all
    std::string Report;     // the report they gave us (RST_SENT of their log)
    std::string Received;   // when eQSL received the card: YYYYMMDD, as the record writes it
    std::size_t Collection = 0;
};

// The records of the account collections that card folders hold, by the card each one is for, so
// that a picture finds what its record says. Every account that stores its cards in a folder has
// its own collection there, under the name its account gives it; a card named in two of them is
// the first file's, by name, and the collection an earlier version kept for the whole folder
// comes last.
// Collections that cannot be read (damaged, held by another program) are left out: the pictures
// are shown without them.
class TFolderRecords {
  public:
    // The country file places the records' calls; without one, no call is placed. It must
    // outlive the records.
    explicit TFolderRecords(const TCountryFile* countries) : countries_(countries) {}
    TFolderRecords(const TFolderRecords&) = delete;
    TFolderRecords& operator=(const TFolderRecords&) = delete;

    // Reads the collections of one more folder (a UTF-8 path); its number is the count of folders
    // read before it.
    std::size_t ReadFolder(const std::string& folder);
    // The record of the card of that name (the file's name without its extension) in a folder.
    const TCardRecord* Find(std::size_t folder, std::string_view cardKey) const;

    struct TCollection {
        std::string Path;
        // When a night last wrote it: the night writes it when eQSL's export comes, before its
        // first card, so the cards that night stored are the ones written since.
        std::optional<TWallTime> Written;
    };
    const std::vector<TCollection>& Collections() const { return collections_; }

    // Whether a file of a card folder is an account's collection, by its name.
    static bool IsCollectionName(std::string_view name);

  private:
    static bool IsAccountsOwn(const std::string& folder, std::string_view name,
                              const std::string& path);

    const TCountryFile* countries_;
    std::vector<TCollection> collections_;
    // Per folder, the card names to their records; the records never move once read.
    std::vector<std::unordered_map<std::string, TCardRecord>> folders_;
};

// The confirmation a card's file name alone gives, for a picture without its record: call, band
// and mode, no grid, no AG.
TConfirmation ConfirmationOfName(const std::string& call, const std::string& band,
                                 const std::string& mode, const TCountryFile* countries);

} // namespace tarvelin
