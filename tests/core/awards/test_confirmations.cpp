// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/awards/confirmations.h"
#include "memory_byte_source.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelin;

namespace {

const char* const Countries = "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I;\n"
                              "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;\n"
                              "EA8,Canary Islands,29,AF,33,36,28.32,15.85,0.0,EA8;\n"
                              "K,United States,291,NA,5,8,37.60,91.87,5.0,K N W;\n";

TCountryFile ReadCountries() {
    tarvelin::testing::TMemoryByteSource source({Countries});
    return TCountryFile::Read(source).value(); // throws, failing the test, when it reads none
}

// A small collection whose answer is worked out by hand: Sicily counts as Italy, the call no rule
// places counts as a card and nothing else, a grid square is its first four characters.
const std::vector<std::string> Records = {
    "<CALL:5>K1ABC<BAND:3>20M<MODE:3>FT8<APP_EQSL_AG:1>Y<GRIDSQUARE:6>FN31pr<EOR>",
    "<CALL:4>W1AW<BAND:3>40M<MODE:2>CW<APP_EQSL_AG:1>N<GRIDSQUARE:4>FN31<EOR>",
    "<CALL:6>IT9ABC<BAND:3>20m<MODE:3>SSB<APP_EQSL_AG:1>y<GRIDSQUARE:4>JM77<EOR>",
    "<CALL:5>I1XYZ<BAND:3>20M<MODE:2>CW<EOR>",
    "<CALL:5>XX9AB<BAND:3>20M<MODE:2>CW<APP_EQSL_AG:1>Y<EOR>",
    "<CALL:5>EA8AB<BAND:3>15M<MODE:3>FT8<GRIDSQUARE:2>IL<EOR>",
};

struct AwardsTally : ::testing::Test {
    void SetUp() override {
        for (const std::string& record : Records) {
            tally.Add(ConfirmationOf(RecordFields(record), countries));
        }
    }
    TCountryFile countries = ReadCountries();
    TAwardsTally tally{countries};
};

TEST(Confirmation, TakesWhatTheRecordSaysOfTheCard) {
    const TCountryFile countries = ReadCountries();
    const TConfirmation card = ConfirmationOf(
        RecordFields("<call:6>it9abc<BAND:3>20m<MODE:3>ssb<APP_EQSL_AG:1>y<GRIDSQUARE:6>jm77ab"),
        countries);
    EXPECT_EQ(card.Call, "IT9ABC");
    EXPECT_EQ(card.Band, "20M");
    EXPECT_EQ(card.Mode, "SSB");
    EXPECT_EQ(card.Grid, "JM77");
    EXPECT_TRUE(card.AG);
    ASSERT_TRUE(card.Entity);
    EXPECT_EQ(card.Entity->Name, "Sicily");
    EXPECT_EQ(card.Entity->AdifNumber, 248);
    for (const char* grid : {"IL", "ZZ12", "J777", "jm7"}) {
        const std::string record = std::string("<CALL:4>K1AB<GRIDSQUARE:") +
                                   std::to_string(std::string(grid).size()) + ">" + grid;
        EXPECT_EQ(ConfirmationOf(RecordFields(record), countries).Grid, "") << grid;
    }
}

TEST_F(AwardsTally, CountsEntitiesZonesContinentsAndSquares) {
    const TAwardsTally::TTotals totals = tally.Totals();
    EXPECT_EQ(totals.Cards, 6);
    EXPECT_EQ(totals.AGCards, 3);
    EXPECT_EQ(totals.Unknown, 1);
    EXPECT_EQ(totals.Entities, 3);   // United States, Italy (with Sicily), Canary Islands
    EXPECT_EQ(totals.EntitiesAG, 2); // the AG card of XX9AB places nothing
    EXPECT_EQ(totals.CQZones, 3);
    EXPECT_EQ(totals.Continents, 3);
    EXPECT_EQ(totals.Grids, 2);
}

TEST_F(AwardsTally, TablesARowAnEntityAndAColumnABandOrMode) {
    using TRow = TAwardsTally::TRow;
    using TAxis = TAwardsTally::TAxis;
    EXPECT_EQ(tally.Columns(TAxis::Band, false), (std::vector<std::string>{"40M", "20M", "15M"}));
    EXPECT_EQ(tally.Entities(TAxis::Band, false),
              (std::vector<TRow>{{"29", "Canary Islands", {{"15M", 1}}, 1},
                                 {"248", "Italy", {{"20M", 2}}, 2},
                                 {"291", "United States", {{"20M", 1}, {"40M", 1}}, 2}}));
    EXPECT_EQ(tally.Columns(TAxis::Mode, true), (std::vector<std::string>{"FT8", "SSB"}));
    EXPECT_EQ(tally.Entities(TAxis::Mode, true),
              (std::vector<TRow>{{"248", "Italy", {{"SSB", 1}}, 1},
                                 {"291", "United States", {{"FT8", 1}}, 1}}));
}

// Zones by their numbers, continents by their names, squares as the grid's first four characters;
// a card counts in a table only where it has a row there.
TEST_F(AwardsTally, TablesZonesContinentsAndSquares) {
    using TRow = TAwardsTally::TRow;
    using TAxis = TAwardsTally::TAxis;
    using TRows = TAwardsTally::TRows;
    EXPECT_EQ(tally.Rows(TRows::CQZones, TAxis::Band, false),
              (std::vector<TRow>{{"5", "5", {{"20M", 1}, {"40M", 1}}, 2},
                                 {"15", "15", {{"20M", 2}}, 2},
                                 {"33", "33", {{"15M", 1}}, 1}}));
    EXPECT_EQ(tally.Rows(TRows::Continents, TAxis::Mode, true),
              (std::vector<TRow>{{"EU", "Europe", {{"SSB", 1}}, 1},
                                 {"NA", "North America", {{"FT8", 1}}, 1}}));
    EXPECT_EQ(tally.Rows(TRows::Grids, TAxis::Band, false),
              (std::vector<TRow>{{"FN31", "FN31", {{"20M", 1}, {"40M", 1}}, 2},
                                 {"JM77", "JM77", {{"20M", 1}}, 1}}));
    EXPECT_EQ(tally.Columns(TRows::Grids, TAxis::Band, false),
              (std::vector<std::string>{"40M", "20M"}));
    EXPECT_EQ(tally.Csv(TRows::CQZones, TAxis::Band, false),
              "CQ zone,40M,20M,15M,Total\r\n5,1,1,,2\r\n15,,2,,2\r\n33,,,1,1\r\n");
}

TEST_F(AwardsTally, SavesTheTableForASpreadsheet) {
    EXPECT_EQ(tally.Csv(TAwardsTally::TAxis::Band, false), "Entity,ADIF,40M,20M,15M,Total\r\n"
                                                           "Canary Islands,29,,,1,1\r\n"
                                                           "Italy,248,,2,,2\r\n"
                                                           "United States,291,1,1,,2\r\n");
    EXPECT_EQ(tally.Csv(TAwardsTally::TAxis::Band, true),
              "Entity,ADIF,20M,Total\r\nItaly,248,1,1\r\nUnited States,291,1,1\r\n");
}

// Bands go from the longest wave to the shortest, whatever unit ADIF names them in; a name of
// another shape comes last.
TEST(AwardsColumns, BandsGoByWaveLength) {
    const TCountryFile countries = ReadCountries();
    TAwardsTally tally(countries);
    // Other spellings of numbers name no band; blanks and letter case do not matter.
    for (const char* band : {"70CM", "2M", "NANM", "160M", "SAT", "2.5MM", "INFM", "6M", "1.25M",
                             "1E2M", "23CM", " 20m "}) {
        tally.Add(
            ConfirmationOf(RecordFields(std::string("<CALL:4>K1AB<BAND:") +
                                        std::to_string(std::string(band).size()) + ">" + band),
                           countries));
    }
    EXPECT_EQ(tally.Columns(TAwardsTally::TAxis::Band, false),
              (std::vector<std::string>{"160M", "20M", "6M", "2M", "1.25M", "70CM", "23CM", "2.5MM",
                                        "1E2M", "INFM", "NANM", "SAT"}));
}

// A mode a station wrote as a formula stays text in a spreadsheet.
TEST(AwardsCsv, AFormulaStaysText) {
    const TCountryFile countries = ReadCountries();
    TAwardsTally tally(countries);
    tally.Add(ConfirmationOf(RecordFields("<CALL:4>K1AB<MODE:13>=HYPERLINK(1)"), countries));
    EXPECT_EQ(tally.Csv(TAwardsTally::TAxis::Mode, false),
              "Entity,ADIF,\"'=HYPERLINK(1)\",Total\r\nUnited States,291,1,1\r\n");
}

// The country file's names hold no comma, but a record's mode is whatever the station wrote.
TEST(AwardsCsv, QuotesAColumnThatHoldsACommaOrAQuote) {
    const TCountryFile countries = ReadCountries();
    TAwardsTally tally(countries);
    tally.Add(ConfirmationOf(RecordFields("<CALL:4>K1AB<MODE:9>MFSK,\"16\""), countries));
    EXPECT_EQ(tally.Csv(TAwardsTally::TAxis::Mode, false),
              "Entity,ADIF,\"MFSK,\"\"16\"\"\",Total\r\nUnited States,291,1,1\r\n");
}

} // namespace
