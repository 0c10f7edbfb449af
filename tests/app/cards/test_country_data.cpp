// SPDX-License-Identifier: GPL-3.0-or-later
// Which country file the card window places calls by: the user's newer one, else the one the
// program ships with, real files in temporary folders and Debian's own.
#include "app/cards/country_data.h"
#include "core/platform/file_store.h"
#include "temp_dir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

const char* const Shipped = "DL,Germany,230,EU,14,28,51.00,-10.00,-1.0,DL;\n";
const char* const Newer = "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DL;\n";

QString Folder(const TTempDir& folder) {
    return QString::fromStdString(folder.Path().string());
}

std::string Name(const TCountryData& data) {
    return data.File ? std::string(data.File->Lookup("DL1ABC")->Name) : std::string();
}

TEST(CountryData, TheUsersFileWinsAndADamagedOneLeavesTheShippedOne) {
    TTempDir user;
    TTempDir shipped;
    shipped.Write("cty.csv", Shipped);

    // None of the user's: the shipped one, nothing to tell.
    TCountryData data = ReadCountryData(Folder(user), Folder(shipped));
    EXPECT_EQ(Name(data), "Germany");
    EXPECT_EQ(data.Path, QDir(Folder(shipped)).filePath("cty.csv"));
    EXPECT_TRUE(data.Problem.isEmpty());

    user.Write("cty.csv", Newer);
    data = ReadCountryData(Folder(user), Folder(shipped));
    EXPECT_EQ(Name(data), "Fed. Rep. of Germany");
    EXPECT_TRUE(data.Problem.isEmpty());

    // Cut short in a download: the shipped one, and the user is told which file failed.
    user.Write("cty.csv", "DL,Fed. Rep. of Germany,230,EU,14");
    data = ReadCountryData(Folder(user), Folder(shipped));
    EXPECT_EQ(Name(data), "Germany");
    EXPECT_TRUE(
        data.Problem.contains(QDir::toNativeSeparators(QDir(Folder(user)).filePath("cty.csv"))))
        << data.Problem.toStdString();
}

// Something else under the name is no country file either.
TEST(CountryData, AFolderNamedSoIsNoFile) {
    TTempDir user;
    TTempDir shipped;
    shipped.Write("cty.csv", Shipped);
    ASSERT_TRUE(QDir(Folder(user)).mkdir("cty.csv"));
    const TCountryData data = ReadCountryData(Folder(user), Folder(shipped));
    EXPECT_EQ(Name(data), "Germany");
    EXPECT_FALSE(data.Problem.isEmpty());
}

TEST(CountryData, WithoutAnyFileNoCallIsPlacedAndTheUserIsToldWhereOneGoes) {
    TTempDir user;
    TTempDir shipped;
    const TCountryData data = ReadCountryData(Folder(user), Folder(shipped));
    EXPECT_FALSE(data.File);
    EXPECT_TRUE(data.Problem.contains(QDir::toNativeSeparators(Folder(user))))
        << data.Problem.toStdString();
}

// The program's own, from Debian's hamradio-files, which the package depends on.
TEST(CountryData, TheProgramReadsDebiansCountryFile) {
    const TCountryData& data = CountryData();
    ASSERT_TRUE(data.File) << data.Problem.toStdString();
    EXPECT_EQ(data.File->Lookup("IT9ABC")->AdifNumber, 248);
    EXPECT_EQ(&CountryData(), &data); // read once
}

} // namespace
