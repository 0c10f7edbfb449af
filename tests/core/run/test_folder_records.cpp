// SPDX-License-Identifier: GPL-3.0-or-later
#include "collection_file.h"
#include "core/platform/file_store.h"
#include "core/run/folder_records.h"
#include "core/run/inbox_collection.h"
#include "memory_byte_source.h"
#include "temp_dir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelin;
using tarvelin::testing::TTempDir;
using tarvelin::testing::WriteCollection;

namespace {

const char* const Countries = "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I;\n"
                              "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;\n"
                              "DL,Germany,230,EU,14,28,51.00,-10.00,-1.0,DL;\n";

TCountryFile ReadCountries() {
    tarvelin::testing::TMemoryByteSource source({Countries});
    return TCountryFile::Read(source).value();
}

std::string Record(const std::string& call, const std::string& extra) {
    return "<CALL:" + std::to_string(call.size()) + ">" + call +
           "<QSO_DATE:8>20240105<TIME_ON:4>1730<BAND:3>20M<MODE:3>SSB" + extra + "<EOR>";
}

TEST(FolderRecords, KnowsTheAccountsCollectionsByTheirNames) {
    struct TCase {
        const char* Name;
        bool Collection;
    };
    for (const TCase& c : std::vector<TCase>{{"eqsl-inbox-DL1ABC.adi", true},
                                             {"eqsl-inbox-DL1ABC@HOME.adi", true},
                                             {"eqsl-inbox.adi", true},
                                             {"eqsl-inbox-DL1ABC-damaged-20260101.adi", false},
                                             {"eqsl-inbox-nights-DL1ABC.txt", false},
                                             {"eqsl-inbox-.adi", false},
                                             {"eqsl-inboxes.adi", false},
                                             {"DL1ABC_20240105_1730_20M_SSB.jpg", false}}) {
        EXPECT_EQ(TFolderRecords::IsCollectionName(c.Name), c.Collection) << c.Name;
    }
}

// Each card finds the record of its name in whichever account's collection of its folder holds
// it; the first collection by name wins a card both hold; a damaged collection is left out, and
// another folder's cards are that folder's.
TEST(FolderRecords, FindsEachCardsRecordInItsFolder) {
    const TCountryFile countries = ReadCountries();
    TTempDir one;
    TTempDir other;
    WriteCollection(one, "eqsl-inbox-DL1ABC.adi",
                    {Record("IT9ABC", "<QSLMSG:14>Grazie\r\n73 Tom<APP_EQSL_AG:1>Y<RST_SENT:3>"
                                      "599<GRIDSQUARE:6>JM77ab<EQSL_QSLRDATE:8>20240110"),
                     Record("DL2XYZ", "<QSLMSG:5>first")});
    WriteCollection(one, "eqsl-inbox-DL1ABC@HOME.adi",
                    {Record("DL2XYZ", "<QSLMSG:6>second"), Record("DL3QQ", "")});
    StoreFileWhole((one.Path() / "eqsl-inbox-DL9ZZ.adi").string(), "not a collection\r\n");
    // The user's copy of a collection, of older records, is not the account's.
    WriteCollection(one, "eqsl-inbox-DL1ABC - Copy.adi", {Record("IT9ABC", "<QSLMSG:3>old")});
    // A collection under another account's name is not that account's either.
    WriteCollection(one, "eqsl-inbox-DL8OLD.adi", {Record("DL3QQ", "<QSLMSG:3>old")});
    WriteCollection(other, "eqsl-inbox-K1ABC.adi", {Record("I1XYZ", "")}, "k1abc");

    TFolderRecords records(&countries);
    ASSERT_EQ(records.ReadFolder(one.Path().string()), 0U);
    ASSERT_EQ(records.ReadFolder(other.Path().string()), 1U);
    ASSERT_EQ(records.Collections().size(), 3U); // the account's own, the nickname's, K1ABC's
    EXPECT_TRUE(records.Collections()[0].Written);

    const TCardRecord* sicily = records.Find(0, "IT9ABC_20240105_1730_20M_SSB");
    ASSERT_NE(sicily, nullptr);
    EXPECT_EQ(sicily->Message, "Grazie\r\n73 Tom");
    EXPECT_EQ(sicily->Report, "599");
    EXPECT_EQ(sicily->GridSquare, "JM77ab");
    EXPECT_EQ(sicily->Received, "20240110");
    EXPECT_TRUE(sicily->Proof.AG);
    ASSERT_TRUE(sicily->Proof.Entity);
    EXPECT_EQ(sicily->Proof.Entity->Name, "Sicily");

    const TCardRecord* twice = records.Find(0, "DL2XYZ_20240105_1730_20M_SSB");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->Message, "first");
    EXPECT_EQ(twice->Collection, 0U);
    ASSERT_NE(records.Find(0, "DL3QQ_20240105_1730_20M_SSB"), nullptr);
    EXPECT_EQ(records.Find(0, "DL3QQ_20240105_1730_20M_SSB")->Collection, 1U);

    EXPECT_EQ(records.Find(0, "I1XYZ_20240105_1730_20M_SSB"), nullptr);
    EXPECT_NE(records.Find(1, "I1XYZ_20240105_1730_20M_SSB"), nullptr);
    EXPECT_EQ(records.Find(2, "I1XYZ_20240105_1730_20M_SSB"), nullptr);
}

// Without a country file the records are read all the same and place no call.
TEST(FolderRecords, ReadsWithoutACountryFile) {
    TTempDir folder;
    WriteCollection(folder, "eqsl-inbox-DL1ABC.adi", {Record("IT9ABC", "<APP_EQSL_AG:1>Y")});
    TFolderRecords records(nullptr);
    records.ReadFolder(folder.Path().string());
    const TCardRecord* card = records.Find(0, "IT9ABC_20240105_1730_20M_SSB");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->Proof.AG);
    EXPECT_FALSE(card->Proof.Entity);
}

// A picture without its record is placed by the call of its name, whose "/" the name writes "-".
TEST(FolderRecords, APictureAloneIsPlacedByItsName) {
    const TCountryFile countries = ReadCountries();
    const TConfirmation card = ConfirmationOfName("DL-IT9ABC", "20m", "ssb", &countries);
    EXPECT_EQ(card.Call, "DL/IT9ABC");
    EXPECT_EQ(card.Band, "20M");
    EXPECT_FALSE(card.AG);
    ASSERT_TRUE(card.Entity);
    EXPECT_EQ(card.Entity->Name, "Germany");
}

} // namespace
