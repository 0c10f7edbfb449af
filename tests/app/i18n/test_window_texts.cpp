// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' own texts by their keys, as users' translation files know them: a hand-made
// catalogue, compiled with msgfmt, beside a program called "tarvelin".
#include "app/i18n/translation_setup.h"
#include "app/i18n/window_texts.h"
#include "msgfmt.h"
#include "temp_dir.h"

#include <QString>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace tarvelin;

// Two roles under one key would read one translation: every row has a key of its own, made of
// its owner and its name, and English is what a window shows without a translation.
TEST(WindowTexts, EveryRowHasAKeyOfItsOwnAndShowsItsEnglishUntranslated) {
    std::set<std::string> keys;
    for (std::size_t role = 0; role < WindowTexts().size(); ++role) {
        const TWindowText& row = WindowTexts()[role];
        EXPECT_TRUE(keys.insert(row.Key()).second) << row.Key();
        EXPECT_EQ(row.Key(), QString(row.Owner).toUpper().toStdString() + "." + row.Name);
        EXPECT_EQ(Tr(static_cast<TText>(role)), QString::fromUtf8(row.English)) << row.Key();
    }
    EXPECT_EQ(WindowTexts()[static_cast<std::size_t>(TText::CardsSearch)].Key(),
              "TCARDWINDOW.CARDS.SEARCHALL");
}

TEST(WindowTexts, ATranslationReplacesTheTextsItHoldsByTheirKeys) {
    tarvelin::testing::TTempDir program;
    const std::string po = program.Write(
        "source.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                     "msgctxt \"TCARDWINDOW.CARDS.BACK\"\nmsgid \"All cards\"\n"
                     "msgstr \"Alle Karten\"\n\n"
                     "msgctxt \"TSCHEDULEDIALOG.SCHEDULE.NEXT\"\nmsgid \"Next run: %1\"\n"
                     "msgstr \"N\xc3\xa4"
                     "chster Lauf: %1\"\n");
    ASSERT_EQ(tarvelin::testing::Msgfmt(po, (program.Path() / "tarvelin.de.mo").string()), 0);
    SetUpTranslation({"tarvelin", "--lang", "de"},
                     {QString::fromStdString(program.Path().string())}, "tarvelin");
    EXPECT_EQ(Tr(TText::CardsBack), "Alle Karten");
    EXPECT_EQ(Tr(TText::ScheduleNext).arg("morgen"), QString::fromUtf8("N\xc3\xa4"
                                                                       "chster Lauf: morgen"));
    // A text the file does not hold stays English.
    EXPECT_EQ(Tr(TText::CardsOpen),
              QString::fromUtf8(WindowTexts()[static_cast<std::size_t>(TText::CardsOpen)].English));
}
