// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/awards/country_file.h"

#include <QString>
#include <memory>

namespace tarvelin {

// The country file the card window places calls by, and what the user is told of it.
struct TCountryData {
    std::shared_ptr<const TCountryFile> File; // none when no folder holds one that reads
    QString Path;                             // the file read
    QString Problem; // the user's own file could not be read, or no file was found
};

// The user's cty.csv in userFolder, else the one shipped in shippedFolder. A user's file that
// cannot be read leaves the shipped one, and says so.
TCountryData ReadCountryData(const QString& userFolder, const QString& shippedFolder);

// Where a newer country file of the user's goes: the program's folder when it keeps its files
// beside itself, else the user's data folder of Tarvelin.
QString UserCountryFolder();
// Where the program's own comes from: Debian's hamradio-files, or the program folder's copy on
// Windows.
QString ShippedCountryFolder();

// The continent's name in the user's language.
QString ContinentText(TContinent continent);

// The program's, read once: a second card window does not read it again.
const TCountryData& CountryData();

} // namespace tarvelin
