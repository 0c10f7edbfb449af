// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/eqsl/eqsl_session.h"
#include "core/platform/files.h"
#include "core/run/card_name.h"

#include <gtest/gtest.h>

using namespace tarvelin;

namespace {

// Checks how a contact's fields become a card's file name and how such a name is read back.
// CardFileName builds the name, ReadCardName splits it again, and CardKey gives the same name
// without folder or extension. Reading back returns the cleaned text, so a "/" in a call sign
// comes back as "-". The address of the card's page is built from the same fields but keeps the
// characters that a file name loses.
std::string Joined(const std::optional<TCardName>& name) {
    // The text for a refused name holds no "|", so it can't be mistaken for a joined contact.
    if (!name) {
        return "not a card";
    }
    return name->Call + "|" + name->Date + "|" + name->Time + "|" + name->Band + "|" + name->Mode;
}

} // namespace

// The first four "_" separate the fields and the rest up to the extension is the mode, which is
// how JT65_B stays whole. Dates must exist in the calendar: 20000229 passes because 2000 divides
// by 400, while 21000229 fails. A time has four or six digits, so 12300 is refused.
TEST(CardName, WhatAFileNameTellsOfItsContact) {
    const struct {
        const char* fileName;
        const char* contact;
    } cases[] = {
        {"DL1ABC_20240315_1230_20M_FT8.jpg", "DL1ABC|20240315|1230|20M|FT8"},
        {"EA1XYZ_20000229_0000_70CM_SSB.png", "EA1XYZ|20000229|0000|70CM|SSB"},
        {"K1ABC_20231231_235959_40M_CW.JPG", "K1ABC|20231231|235959|40M|CW"},
        // "/" and other refused characters became "-" when the card was stored.
        {"K1-P_20240315_1300_2M_FM.jpg", "K1-P|20240315|1300|2M|FM"},
        {"VP2V-W1AW-P_20240101_0101_10M_RTTY.png", "VP2V-W1AW-P|20240101|0101|10M|RTTY"},
        {"-_20240101_0101_10M_RTTY.jpeg", "-|20240101|0101|10M|RTTY"},
        // A mode may hold "_" and ".", and keeps them.
        {"JA1AAA_20190704_2359_15M_JT65_B.jpg", "JA1AAA|20190704|2359|15M|JT65_B"},
        {"JA1AAA_20190704_2359_15M_PSK.31.png", "JA1AAA|20190704|2359|15M|PSK.31"},
        // Other files of a card folder, and names that only look like cards.
        {"config.ini", "not a card"},
        {"notes.txt", "not a card"},
        {"photo.jpg", "not a card"},
        {"DL1ABC_20240315_1230_20M_FT8.jpg.tmp", "not a card"},
        {"DL1ABC_20240315_1230_20M_FT8.txt", "not a card"},
        {"DL1ABC_20240315_1230_20M_FT8.gif", "not a card"},
        {"DL1ABC_20240315_1230_20M_FT8", "not a card"},
        {"DL1ABC_20240315_1230_20M.jpg", "not a card"},
        {"DL1ABC_20240315_1230_20M_.jpg", "not a card"},
        {"_20240315_1230_20M_FT8.jpg", "not a card"},
        {"DL1ABC__1230_20M_FT8.jpg", "not a card"},
        {"DL1ABC_2024031_1230_20M_FT8.jpg", "not a card"},
        {"DL1ABC_20241301_1230_20M_FT8.jpg", "not a card"},
        {"DL1ABC_20230229_1230_20M_FT8.jpg", "not a card"},
        {"DL1ABC_21000229_1230_20M_FT8.jpg", "not a card"},
        {"DL1ABC_20240431_1230_20M_FT8.jpg", "not a card"},
        {"DL1ABC_20240315_2400_20M_FT8.jpg", "not a card"},
        {"DL1ABC_20240315_1260_20M_FT8.jpg", "not a card"},
        {"DL1ABC_20240315_12300_20M_FT8.jpg", "not a card"},
        {"DL1ABC_2024O315_1230_20M_FT8.jpg", "not a card"},
        {"", "not a card"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Joined(ReadCardName(c.fileName)), c.contact) << c.fileName;
    }
}

// Every name a run gives a card reads back as its contact, with "-" for what the name could not
// hold.
TEST(CardName, ANameARunGaveReadsBack) {
    // The date and time stand here whole and also in parts; the file name takes the whole ones, so
    // the seconds of 173015 survive.
    const tarvelin::TQSLFields fields[] = {
        {"Q1XYZ/P", "20120315", "2012", "03", "15", "0930", "09", "30", "20M", "SSB"},
        {"EA1XYZ", "20240105", "2024", "01", "05", "173015", "17", "30", "70CM", "JT65_B"},
    };
    const char* expected[] = {"Q1XYZ-P|20120315|0930|20M|SSB",
                              "EA1XYZ|20240105|173015|70CM|JT65_B"};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        for (const char* format : {"jpg", "png"}) {
            const std::string path = tarvelin::CardFileName("qsl", fields[i], format);
            // Drops the folder "qsl" and one separator, 3 + 1 characters, as ReadCardName takes a
            // bare file name.
            EXPECT_EQ(Joined(ReadCardName(path.substr(4))), expected[i]) << path;
        }
    }
}

// A device name counts in either case and only when it is all that stands before the first dot,
// blanks at its end aside. So "Nul.X_..." gets its dash before that dot, while "AUX_2024..." stays
// as it is. A final dot or blank gets a dash after it.
TEST(CardNaming, NamesWindowsRefusesGetADash) {
    const struct {
        std::string name, accepted;
    } cases[] = {
        {"EA1XYZ_20240105_1730_20M_SSB.jpg", "EA1XYZ_20240105_1730_20M_SSB.jpg"},
        {"CON.jpg", "CON-.jpg"},
        {"con", "con-"},
        {"Nul.X_20240105_1730_20M_SSB.jpg", "Nul-.X_20240105_1730_20M_SSB.jpg"},
        {"AUX .jpg", "AUX -.jpg"},
        {"COM1.png", "COM1-.png"},
        {"lpt9.jpg", "lpt9-.jpg"},
        {"COM0.jpg", "COM0.jpg"},
        {"LPT10.jpg", "LPT10.jpg"},
        {"CONSOLE.jpg", "CONSOLE.jpg"},
        {"AUX_20240105_1730_20M_SSB.jpg", "AUX_20240105_1730_20M_SSB.jpg"},
        {"card.", "card.-"},
        {"card ", "card -"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::WindowsAcceptableFileName(c.name), c.accepted) << c.name;
    }
    TQSLFields f{"CON.", "20120315", "2012", "03",  "15",
                 "0930", "09",       "30",   "20M", "SSB:FT8*?|\"x"};
#ifdef _WIN32
    // The dot in the call sign leaves CON alone before the first dot, so it gets a dash, and each
    // of the five refused characters in the mode becomes one dash.
    EXPECT_EQ(CardFileName("C:\\qsl", f, "jpg"),
              "C:\\qsl\\CON-._20120315_0930_20M_SSB-FT8----x.jpg");
#else
    EXPECT_EQ(CardFileName("/qsl", f, "jpg"), "/qsl/CON._20120315_0930_20M_SSB:FT8*?|\"x.jpg");
#endif
}

TEST(CardNaming, FileNameAndAddressOfARecord) {
    TQSLFields f{"Q1XYZ-P", "20120315", "2012", "03", "15", "0930", "09", "30", "20M", "SSB"};
    const std::string sep(1, platform::PathSeparator);
    EXPECT_EQ(CardFileName("/qsl", f, "jpg"), "/qsl" + sep + "Q1XYZ-P_20120315_0930_20M_SSB.jpg");
    // The folder is taken as given: one that already ends in a separator gets a second.
    EXPECT_EQ(CardFileName("/qsl/", f, "png"), "/qsl/" + sep + "Q1XYZ-P_20120315_0930_20M_SSB.png");
    TEQSLSession service;
    service.ServiceRoot = "http://h";
    // The date is put together from year, month and day, and the time from hour and minute with
    // the seconds fixed at 00.
    EXPECT_EQ(service.CardURL("AG5R", f),
              "http://h/qslcard/DisplayeQSL.cfm?Callsign=Q1XYZ-P&VisitorCallsign=AG5R"
              "&QSODate=2012-03-15%2009:30:00.0&Band=20M&Mode=SSB");
    // The mode's literal is split because "\x01B" would be read as the single character 0x1B.
    TQSLFields odd{"A/B\\C",
                   "",
                   "",
                   "",
                   "",
                   "093015",
                   "09",
                   "30",
                   "2/M",
                   "SS\x01"
                   "B"};
    // Separators and control characters become "-" on every system. An empty date still keeps its
    // place, hence the two "_" in a row.
    EXPECT_EQ(CardFileName("/qsl", odd, "jpg"), "/qsl" + sep + "A-B-C__093015_2-M_SS-B.jpg");
    // The address escapes the raw values instead, so "/" becomes %2F, and the missing date parts
    // leave only their two dashes.
    EXPECT_EQ(service.CardURL("a g", odd),
              "http://h/qslcard/DisplayeQSL.cfm?Callsign=A%2FB%5CC&VisitorCallsign="
              "a%20g&QSODate=--%2009:30:00.0&Band=2%2FM&Mode=SS%01B");
}

// The collection and the nights know a card by its file's name without folder or extension, on
// every system: the last character of the mode stays, though Windows drops a name's final dot.
TEST(CardName, AKeyIsTheCardFilesNameWithoutFolderOrExtension) {
    TQSLFields fields;
    ReadQSLFields("<CALL:6>DL1ABC<QSO_DATE:8>20240315<TIME_ON:4>1230<BAND:3>20M<MODE:3>FT8<EOR>",
                  fields);
    EXPECT_EQ(CardKey(fields), "DL1ABC_20240315_1230_20M_FT8");
    const std::string file = CardFileName("folder", fields, "jpg");
    // Skips "folder" and its separator, 6 + 1 characters.
    EXPECT_EQ(file.substr(7), CardKey(fields) + ".jpg");
}

// The card window's join of pictures and records: each card name has the record of its card,
// named as the card loop names its picture (a field a record lacks is the one before it had), the
// first where records share a name, none for a record that names no card.
TEST(CardName, EachCardNameHasItsRecord) {
    const std::string first =
        "<CALL:5>EA1AB <QSO_DATE:8>20240105 <TIME_ON:4>1730 <BAND:3>20M <MODE:3>SSB "
        "<QSLMSG:6>first!<EOR>\r\n";
    const std::string again =
        "<CALL:5>EA1AB <QSO_DATE:8>20240105 <TIME_ON:4>1730 <BAND:3>20M <MODE:3>SSB "
        "<QSLMSG:5>again<EOR>\r\n";
    const std::string lacking = "<CALL:4>K1AB <BAND:3>40M <EOR>\r\n";
    const std::string other =
        "<CALL:4>K1AB <QSO_DATE:8>20240106 <TIME_ON:4>0815 <BAND:3>40M <MODE:2>CW <EOR>\r\n";
    const std::string nameless = "<CALL:4>\r\n";
    const std::map<std::string, std::string> byCard =
        RecordsByCard({first, lacking, nameless, again, other});
    EXPECT_EQ(byCard, (std::map<std::string, std::string>{{"EA1AB_20240105_1730_20M_SSB", first},
                                                          {"K1AB_20240105_1730_40M_SSB", lacking},
                                                          {"K1AB_20240106_0815_40M_CW", other}}));
}

// The same walk without a map of the records: every record that names a card, in the collection's
// order, a card named again handed again for the caller to pass over.
TEST(CardName, EachRecordComesWithItsCardNameInTheCollectionsOrder) {
    const std::string first = "<CALL:5>EA1AB <QSO_DATE:8>20240105 <TIME_ON:4>1730 <BAND:3>20M "
                              "<MODE:3>SSB <QSLMSG:6>first!<EOR>\r\n";
    const std::string lacking = "<CALL:4>K1AB <BAND:3>40M <EOR>\r\n";
    const std::string nameless = "<CALL:4>\r\n";
    const std::string again = "<CALL:5>EA1AB <QSO_DATE:8>20240105 <TIME_ON:4>1730 <BAND:3>20M "
                              "<MODE:3>SSB <QSLMSG:5>again<EOR>\r\n";
    std::vector<std::pair<std::string, std::string>> handed;
    ForEachCardRecord({first, lacking, nameless, again},
                      [&](const std::string& card, const std::string& record) {
                          handed.emplace_back(card, record);
                      });
    EXPECT_EQ(handed, (std::vector<std::pair<std::string, std::string>>{
                          {"EA1AB_20240105_1730_20M_SSB", first},
                          {"K1AB_20240105_1730_40M_SSB", lacking},
                          {"EA1AB_20240105_1730_20M_SSB", again}}));
}
