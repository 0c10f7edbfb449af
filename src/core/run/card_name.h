// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/inbox/inbox_reader.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// The files a night leaves for the next, of one account and its card folder: in the card folder,
// so that every copy of the program that fetches this account into it keeps them.
// Two accounts may share a folder: each keeps its own, named by its call sign and, for one of
// several accounts of a call sign, its QTH nickname.
struct TAccountFiles {
    std::string Lock;       // held while a run fetches the account's cards into the folder
    std::string Wait;       // the time eQSL asked not to be asked before
    std::string Collection; // every card record eQSL exported for the account
    std::string Nights;     // what its nights left for the next, beside the collection
    // The damaged collection's new name, kept for the user; the date makes it unique.
    std::string Damaged(const std::string& date) const;
};
TAccountFiles AccountFiles(const std::string& path, const std::string& user,
                           const std::string& qthNickname = {});

// The card file for a record: the folder, a separator, then call, date, time, band and mode
// joined by "_" with the extension. Characters that would leave the folder or that the file
// system refuses become "-" in the name only.
std::string CardFileName(const std::string& path, const TQSLFields& fields,
                         const std::string& fileFormat);
// The card's name without folder or extension: the collection and the nights know cards by it.
std::string CardKey(const TQSLFields& fields);
// The collection's records by the name of the card each is for, so that a card's picture finds
// its record: records that share a card name are one card, as the card loop fetches it once, and
// the first of them stands for it; a record that names no card is left out.
std::map<std::string, std::string> RecordsByCard(const std::vector<std::string>& records);
// The same names, handed with each record in the collection's order, duplicates and all: a
// collection of a long life is tens of megabytes, and a map of its records would be a second copy.
void ForEachCardRecord(
    const std::vector<std::string>& records,
    const std::function<void(const std::string& card, const std::string& record)>& take);

// What a card file's name tells of its contact: CALL_YYYYMMDD_HHMM_BAND_MODE.ext, as runs name
// the cards they store. Date and time keep their digits.
struct TCardName {
    std::string Call;
    std::string Date; // YYYYMMDD
    std::string Time; // HHMM or HHMMSS
    std::string Band;
    std::string Mode;
};

// The contact of a card file's name (without its folder); nothing for a file that is no card by
// that pattern: another name, a date or time that cannot be, or not an image's extension.
std::optional<TCardName> ReadCardName(std::string_view fileName);

} // namespace tarvelin
