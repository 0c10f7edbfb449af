// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/awards/country_file.h"
#include "core/platform/files.h"
#include "memory_byte_source.h"
#include "temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tarvelin {
// Failures name the entity, not its bytes.
void PrintTo(const TCallEntity& entity, std::ostream* out) {
    *out << entity.Name << " (" << entity.Prefix << (entity.IsWAEArea ? ", extra area" : "")
         << ", ADIF " << entity.AdifNumber << ", " << ContinentCode(entity.Continent) << ", CQ "
         << entity.CQZone << ", ITU " << entity.ITUZone << ")";
}
} // namespace tarvelin

using namespace tarvelin;
using tarvelin::testing::TMemoryByteSource;
using tarvelin::testing::TTempDir;

namespace {

// A few lines in the big file's shape: prefixes one longer than another (K, KH6, KH1), zones
// given by an alias, whole calls with and without "/", extra areas with an alias their entity
// lists too, prefixes spelt like the working parts (LH, MM, AM), a prefix in small letters, line
// ends of both kinds and an empty line.
const std::string Fixture =
    "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DB DC DD DE DF DG DH DI DJ DK "
    "DL DM DN DO DP DQ DR Y2 Y3;\n"
    "F,France,227,EU,14,27,46.00,-2.00,-1.0,F HW HX HY TH TM TP TQ TV;\r\n"
    "EA8,Canary Islands,29,AF,33,36,28.32,15.85,0.0,ea8 EH8;\n"
    "\n"
    "G,England,223,EU,14,27,52.77,1.47,0.0,2E G M;\n"
    "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,2M GM MM;\n"
    "EA,Spain,281,EU,14,37,40.37,4.88,-1.0,AM AN AO EA;\n"
    "LA,Norway,266,EU,14,18,61.00,-9.00,-1.0,LA LB LC LD LE LF LG LH LI LJ LK LL LM LN;\n"
    "OH,Finland,224,EU,15,18,63.78,-27.08,-2.0,OF OG OH OI OJ =OH0XX(16)[19]{AS}<60.0/-20.0>"
    "~-3.0~;\n"
    "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I =II0PN/MM(40) =IQ9XX;\n"
    "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9 IW9 =IQ9XX;\n"
    "UA,European Russia,54,EU,16,29,53.65,-41.37,-4.0,R U =R8CT/4/P;\n"
    "UA9,Asiatic Russia,15,AS,17,30,55.88,-84.08,-7.0,R8 R9 UA9 R0(19)[33] UA0(19)[33] "
    "=UA9ABC/1;\n"
    "VE,Canada,1,NA,5,9,44.35,78.75,5.0,VA VE VE8(2)[4] =VER20240101;\n"
    "KH1,Baker & Howland Islands,20,OC,31,61,0.00,176.00,12.0,AH1 KH1;\n"
    "KH7K,Kure Island,138,OC,31,61,28.40,178.37,10.0,AH7K KH7K;\n"
    "KH6,Hawaii,110,OC,31,61,21.12,157.48,10.0,AH6 KH6 =AB6AP;\n"
    "K,United States,291,NA,5,8,37.60,91.87,5.0,AA AB AE K N W K6(3)[6] W0(4)[7] W6(3)[6];\n";

const TCallEntity Germany{"Fed. Rep. of Germany", "DL", 230, TContinent::Europe, 14, 28};
const TCallEntity France{"France", "F", 227, TContinent::Europe, 14, 27};
const TCallEntity Canary{"Canary Islands", "EA8", 29, TContinent::Africa, 33, 36};
const TCallEntity Finland{"Finland", "OH", 224, TContinent::Europe, 15, 18};
const TCallEntity Italy{"Italy", "I", 248, TContinent::Europe, 15, 28};
const TCallEntity Sicily{"Sicily", "IT9", 248, TContinent::Europe, 15, 28, true};
const TCallEntity EuropeanRussia{"European Russia", "UA", 54, TContinent::Europe, 16, 29};
const TCallEntity AsiaticRussia{"Asiatic Russia", "UA9", 15, TContinent::Asia, 17, 30};
const TCallEntity England{"England", "G", 223, TContinent::Europe, 14, 27};
const TCallEntity Canada{"Canada", "VE", 1, TContinent::NorthAmerica, 5, 9};
const TCallEntity Hawaii{"Hawaii", "KH6", 110, TContinent::Oceania, 31, 61};
const TCallEntity Baker{"Baker & Howland Islands", "KH1", 20, TContinent::Oceania, 31, 61};
const TCallEntity UnitedStates{"United States", "K", 291, TContinent::NorthAmerica, 5, 8};

TCallEntity InZones(TCallEntity entity, int cqZone, int ituZone) {
    entity.CQZone = cqZone;
    entity.ITUZone = ituZone;
    return entity;
}

std::optional<TCountryFile> ReadText(const TTempDir& dir, const std::string& text) {
    return TCountryFile::ReadFile(dir.Write("cty.csv", text));
}

} // namespace

TEST(CountryFile, FindsTheEntityOfEachFormOfCall) {
    struct Case {
        std::string call;
        std::optional<TCallEntity> entity;
    };
    TTempDir dir;
    const auto file = ReadText(dir, Fixture);
    ASSERT_TRUE(file);
    TCallEntity finlandInAsia = InZones(Finland, 16, 19);
    finlandInAsia.Continent = TContinent::Asia;
    for (const Case& c : {
             // Prefixes, the longest first.
             Case{"DL1ABC", Germany},
             Case{"Y21ABC", Germany},
             Case{"KH6ABC", Hawaii},
             Case{"KH1XYZ", Baker},
             Case{"K1ABC", UnitedStates},
             Case{"AH6B", Hawaii},
             Case{"EA8ZZ", Canary},
             Case{"EH8A", Canary},
             // Zones and continent of the alias that matched.
             Case{"K6ABC", InZones(UnitedStates, 3, 6)},
             Case{"UA0ABC", InZones(AsiaticRussia, 19, 33)},
             Case{"OH0XX", finlandInAsia},
             // Whole calls before prefixes; an extra area keeps the alias its entity also lists.
             Case{"AB6AP", Hawaii},
             Case{"AB6AQ", UnitedStates},
             Case{"UA9ABC/1", AsiaticRussia},
             Case{"R8CT/4/P", EuropeanRussia},
             Case{"II0PN/MM", InZones(Italy, 40, 28)},
             Case{"IQ9XX", Sicily},
             Case{"IT9ABC", Sicily},
             Case{"I1ABC", Italy},
             // Parts that say how the station works; the lighthouse is no Norway.
             Case{"F4ABC/P", France},
             Case{"F4ABC/M", France},
             Case{"F4ABC/A", France},
             Case{"F4ABC/B", France},
             Case{"F4ABC/QRP", France},
             Case{"F4ABC/QRPP", France},
             Case{"F4ABC/LH", France},
             Case{"F4ABC/LGT", France},
             Case{"F4ABC/M/LH", France},
             Case{"AB6AP/P", Hawaii},
             // At sea or in the air: in no entity, unless listed.
             Case{"F4ABC/MM", std::nullopt},
             Case{"W1AW/AM", std::nullopt},
             Case{"W1AW/MM/P", std::nullopt},
             // Where the station is.
             Case{"DL/F4ABC", Germany},
             Case{"F4ABC/DL", Germany},
             Case{"DL/F4ABC/P", Germany},
             Case{"KH6/W1AW", Hawaii},
             Case{"W1AW/KH6", Hawaii},
             Case{"W1AW/KH6/P", Hawaii},
             Case{"EA8/DL1ABC", Canary},
             Case{"OH2/F4ABC", Finland},
             Case{"F4ABC/OH2", Finland},
             Case{"W1AW/W6", InZones(UnitedStates, 3, 6)},
             Case{"M/DL1ABC", England},
             Case{"IK/DL1ABC", Italy},
             Case{"KH7K/W6", InZones(UnitedStates, 3, 6)},
             Case{"F4ABC/YOTA", std::nullopt},
             Case{"KR4AE/GA", std::nullopt},
             Case{"DL1ABC/F4ABC", std::nullopt},
             Case{"KH6/VE8", std::nullopt},
             Case{"OH2/UA3", std::nullopt},
             // A call area: the United States stay, with the area's zones; elsewhere the digit
             // moves the prefix.
             Case{"W1AW/4", UnitedStates},
             Case{"W1AW/6", InZones(UnitedStates, 3, 6)},
             Case{"K1ABC/0", InZones(UnitedStates, 4, 7)},
             Case{"KH6ABC/1", UnitedStates},
             Case{"AB6AP/6", InZones(UnitedStates, 3, 6)},
             Case{"UA1ABC/9", AsiaticRussia},
             Case{"UA1ABC/0", InZones(AsiaticRussia, 19, 33)},
             Case{"UA9ABC/3", EuropeanRussia},
             Case{"VE3ABC/8", InZones(Canada, 2, 4)},
             Case{"DL/4", std::nullopt},
             Case{"DL/F4ABC/3", std::nullopt},
             // Letter case and blanks around it do not matter.
             Case{"  dl1abc\t", Germany},
             Case{"kh6/w1aw", Hawaii},
             Case{"Ua1Abc/9 ", AsiaticRussia},
             // Nothing to go by.
             Case{"", std::nullopt},
             Case{"   ", std::nullopt},
             Case{"XX1ABC", std::nullopt},
             Case{"DL1ABC/", std::nullopt},
             Case{"/DL1ABC", std::nullopt},
             Case{"DL1ABC//P", std::nullopt},
             Case{"DL 1ABC", std::nullopt},
             Case{"DL1\xc3\x84"
                  "BC",
                  std::nullopt},
             Case{"DL-1ABC", std::nullopt},
             Case{"DL" + std::string(TCountryFile::LongestCall - 2, 'A'), Germany},
             Case{"DL" + std::string(TCountryFile::LongestCall - 1, 'A'), std::nullopt},
         }) {
        EXPECT_EQ(file->Lookup(c.call), c.entity) << '"' << c.call << '"';
    }
}

// A table without one of the file's lines would give that line's calls another line's entity.
TEST(CountryFile, RefusesAFileWithADamagedLine) {
    TTempDir dir;
    ASSERT_TRUE(ReadText(dir, Fixture));
    for (const std::string_view line : {
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F HW H",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F HW HX;;",
             "F,France,227,EU,14,27,46.00,-2.00,F HW HX;",
             "F,France, Republic,227,EU,14,27,46.00,-2.00,-1.0,F HW HX;",
             "F,France,227",
             ",France,227,EU,14,27,46.00,-2.00,-1.0,F;",
             "*,France,227,EU,14,27,46.00,-2.00,-1.0,F;",
             "F,,227,EU,14,27,46.00,-2.00,-1.0,F;",
             "F,France,2x7,EU,14,27,46.00,-2.00,-1.0,F;",
             "F,France,-227,EU,14,27,46.00,-2.00,-1.0,F;",
             "F,France,227,EV,14,27,46.00,-2.00,-1.0,F;",
             "F,France,227,EU,41,27,46.00,-2.00,-1.0,F;",
             "F,France,227,EU,14,0,46.00,-2.00,-1.0,F;",
             "F,France,227,EU,14,,46.00,-2.00,-1.0,F;",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F(4;",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F(x);",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F[91];",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F{XX};",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F<46.0/-2.0;",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F%;",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,= F;",
             "F,France,227,EU,14,27,46.00,-2.00,-1.0,F (14);",
             "\x01\x02\x03",
         }) {
        EXPECT_FALSE(ReadText(dir, Fixture + std::string(line) + "\n")) << line;
    }
}

TEST(CountryFile, ReadsOnlyAWholeRegularFileOfBoundedSize) {
    TTempDir dir;
    EXPECT_FALSE(TCountryFile::ReadFile((dir.Path() / "none.csv").string()));
    EXPECT_FALSE(TCountryFile::ReadFile(dir.Path().string()));
    EXPECT_FALSE(ReadText(dir, ""));
    EXPECT_FALSE(ReadText(dir, "\r\n\n  \n"));
    std::string large = Fixture;
    large.resize(TCountryFile::LargestFile, '\n');
    EXPECT_TRUE(ReadText(dir, large));
    large += '\n';
    EXPECT_FALSE(ReadText(dir, large));

#ifndef _WIN32
    // Opening a FIFO would wait for a writer that never comes.
    const std::filesystem::path fifo = dir.Path() / "fifo.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(TCountryFile::ReadFile(fifo.string()));
#endif

    TMemoryByteSource whole({Fixture.substr(0, 100), Fixture.substr(100)});
    EXPECT_TRUE(TCountryFile::Read(whole));
    TMemoryByteSource broken({Fixture.substr(0, 100), Fixture.substr(100)}, TReceiveStatus::Broken);
    EXPECT_FALSE(TCountryFile::Read(broken));
}

TEST(CountryFile, NamesTheDateOfItsData) {
    TTempDir dir;
    const auto dated = ReadText(dir, Fixture);
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->Version(), "20240101");
    const auto undated = ReadText(dir, "F,France,227,EU,14,27,46.00,-2.00,-1.0,F =VER2024;\n");
    ASSERT_TRUE(undated);
    EXPECT_EQ(undated->Version(), "");
}

// An entity is named as DXCC names it, whichever of its areas comes first in the file.
TEST(CountryFile, NamesAnEntityByItsAdifNumber) {
    TTempDir dir;
    const auto file =
        ReadText(dir, std::string("*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;\n") +
                          "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I;\n" +
                          "*4U1V,Vienna Intl Ctr,206,EU,15,28,48.20,-16.30,-1.0,"
                          "=4U1VIC;\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->EntityName(248), "Italy");
    EXPECT_EQ(file->EntityName(206), "Vienna Intl Ctr"); // known by an extra area alone
    EXPECT_EQ(file->EntityName(291), "");
}

// Debian's own file, as hamradio-files installs it.
TEST(CountryFile, KnowsTheCallsOfDebiansFile) {
    const std::string path = std::string(DebianCountryFolder) + "/cty.csv";
    const auto file = TCountryFile::ReadFile(path);
    ASSERT_TRUE(file) << path
                      << " was not read whole (scripts/install-deps installs hamradio-files)";
    EXPECT_EQ(file->Version().size(), 8U);
    struct Case {
        std::string call;
        int adifNumber;
        bool isWAEArea;
        int cqZone;
    };
    for (const Case& c : {
             Case{"DL1ABC", 230, false, 14},
             Case{"F/DL1ABC", 227, false, 14},
             Case{"JA1ABC", 339, false, 25},
             Case{"KH6ABC", 110, false, 31},
             Case{"W1AW/KH6", 110, false, 31},
             Case{"W1AW", 291, false, 5},
             Case{"W1AW/6", 291, false, 3},
             Case{"UA1ABC/9", 15, false, 17},
             Case{"IT9ABC", 248, true, 15},
             Case{"TA1ABC", 390, true, 20},
             Case{"4U1ITU", 117, false, 14},
         }) {
        const auto entity = file->Lookup(c.call);
        ASSERT_TRUE(entity) << c.call;
        EXPECT_EQ(entity->AdifNumber, c.adifNumber) << c.call;
        EXPECT_EQ(entity->IsWAEArea, c.isWAEArea) << c.call;
        EXPECT_EQ(entity->CQZone, c.cqZone) << c.call;
    }
    EXPECT_FALSE(file->Lookup("DL1ABC/MM"));
}
