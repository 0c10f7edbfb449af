// SPDX-License-Identifier: GPL-3.0-or-later
// The cards of a folder as the card window lists them: a real folder, read by the files' names.
#include "app/cards/card_list.h"
#include "collection_file.h"
#include "temp_dir.h"

#include <QDir>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

using namespace tarvelin::testing;

using namespace tarvelin;

namespace {

QString Folder(const TTempDir& folder) {
    return QString::fromStdString(folder.Path().string());
}

QStringList Calls(const TCardList& list) {
    QStringList calls;
    for (int row = 0; row < list.rowCount(); ++row) {
        calls << QString::fromStdString(list.At(row).Name.Call);
    }
    return calls;
}

// Four cards, the newest contact first, among files that are no cards.
void WriteCards(const TTempDir& folder) {
    for (const char* name :
         {"JA1AAA_20190704_2359_15M_CW.png", "DL1ABC_20240315_1200_20M_FT8.png",
          "EA1XYZ_20230101_0800_40M_SSB.png", "K1-P_20240315_1300_2M_FM.jpg", "config.ini",
          "DL1ABC_20241301_1200_20M_FT8.png", "DL1ABC_20240315_1200_20M_FT8.png.tmp"}) {
        folder.Write(name, "x");
    }
}

} // namespace

// Each word the user types must match: a call holds it anywhere, a band, a mode or a year begins
// with it, in either case for letters.
TEST(CardList, EveryWordOfTheSearchMustMatch) {
    TTempDir folder;
    WriteCards(folder);
    TCardList list;
    list.Load(Folder(folder));
    const struct {
        const char* search;
        QStringList calls;
    } cases[] = {
        {"", {"K1-P", "DL1ABC", "EA1XYZ", "JA1AAA"}},
        {"abc", {"DL1ABC"}},
        {"1A", {"DL1ABC", "JA1AAA"}},
        {"2m", {"K1-P"}},
        {"0M", {}},
        {"ssb", {"EA1XYZ"}},
        {"sb", {}},
        {"2024", {"K1-P", "DL1ABC"}},
        {"20", {"K1-P", "DL1ABC", "EA1XYZ", "JA1AAA"}},
        {"  ft8   2024 ", {"DL1ABC"}},
        {"ft8 2023", {}},
    };
    for (const auto& c : cases) {
        list.SetFilter(c.search);
        EXPECT_EQ(Calls(list), c.calls) << c.search;
        EXPECT_EQ(list.Total(), 4) << c.search;
    }
}

// A card a run stores goes on top, once, whatever its contact's date, also when the run names its
// folder another way; a file of another folder or one that is no card is not this list's.
TEST(CardList, ACardStoredGoesOnTopOnce) {
    TTempDir folder;
    TTempDir other;
    WriteCards(folder);
    TCardList list;
    list.Load({Folder(folder), Folder(folder) + "/"});
    ASSERT_EQ(Calls(list), QStringList({"K1-P", "DL1ABC", "EA1XYZ", "JA1AAA"}));

    folder.Write("OH2AAA_20100101_0000_20M_FT8.png", "x");
    const auto stored = list.AddStored(Folder(folder) + "/./OH2AAA_20100101_0000_20M_FT8.png");
    EXPECT_EQ(stored, QDir(Folder(folder)).filePath("OH2AAA_20100101_0000_20M_FT8.png"));
    EXPECT_EQ(list.AddStored(Folder(folder) + "/JA1AAA_20190704_2359_15M_CW.png"),
              QDir(Folder(folder)).filePath("JA1AAA_20190704_2359_15M_CW.png"));
    EXPECT_EQ(Calls(list), QStringList({"JA1AAA", "OH2AAA", "K1-P", "DL1ABC", "EA1XYZ"}));

    other.Write("F1AAA_20250101_0000_20M_FT8.png", "x");
    EXPECT_EQ(list.AddStored(Folder(other) + "/F1AAA_20250101_0000_20M_FT8.png"), std::nullopt);
    EXPECT_EQ(list.AddStored(Folder(folder) + "/config.ini"), std::nullopt);
    EXPECT_EQ(list.Total(), 5);

    // Stored while the search hides it: counted, not shown.
    list.SetFilter("ssb");
    folder.Write("G4XYZ_20250101_0000_20M_FT8.png", "x");
    EXPECT_TRUE(list.AddStored(Folder(folder) + "/G4XYZ_20250101_0000_20M_FT8.png"));
    EXPECT_EQ(Calls(list), QStringList({"EA1XYZ"}));
    EXPECT_EQ(list.Total(), 6);
    list.SetFilter("");
    EXPECT_EQ(Calls(list).front(), "G4XYZ");
}

TEST(CardList, EachCardIsLabelledByItsCallThenDateBandAndMode) {
    TTempDir folder;
    WriteCards(folder);
    TCardList list;
    list.Load(Folder(folder));
    const QModelIndex first = list.index(0, 0);
    EXPECT_EQ(list.data(first, Qt::DisplayRole).toString(), "K1-P\n2024-03-15  2M  FM");
    EXPECT_EQ(list.data(first, TCardList::PathRole).toString(),
              QDir(Folder(folder)).filePath("K1-P_20240315_1300_2M_FM.jpg"));
    EXPECT_EQ(
        list.data(first, Qt::ToolTipRole).toString(),
        QDir::toNativeSeparators(QDir(Folder(folder)).filePath("K1-P_20240315_1300_2M_FM.jpg")));
}

namespace {

// The account's collection in the folder, with an AG record for DL1ABC's card and one without for
// EA1XYZ's.
void WriteCollection(const TTempDir& folder) {
    tarvelin::testing::WriteCollection(
        folder, "eqsl-inbox-G0ABC.adi",
        {"<CALL:6>DL1ABC<QSO_DATE:8>20240315<TIME_ON:4>1200<BAND:3>20M<MODE:3>FT8"
         "<APP_EQSL_AG:1>Y<EOR>",
         "<CALL:6>EA1XYZ<QSO_DATE:8>20230101<TIME_ON:4>0800<BAND:3>40M<MODE:3>SSB"
         "<APP_EQSL_AG:1>N<EOR>"},
        "G0ABC");
}

} // namespace

// The records come after the names, on a thread of their own; what they let through comes in as
// rows, so that a view keeps its place. A second folder asked for meanwhile is the one joined.
TEST(CardList, TheRecordsJoinAsRowsAndOnlyTheLastFoldersCount) {
    TTempDir folder;
    TTempDir other;
    WriteCards(folder);
    WriteCollection(folder);
    other.Write("OH2AAA_20100101_0000_20M_FT8.png", "x");
    TCardList list;
    QSignalSpy joined(&list, &TCardList::Joined);
    list.Load(Folder(other));
    list.Load(Folder(folder));
    list.SetAGOnly(true);
    EXPECT_EQ(Calls(list), QStringList()); // no record yet: no AG card
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(joined.wait(10000));
    QTest::qWait(100); // the first folder's read, left behind, comes to nothing
    EXPECT_EQ(joined.count(), 1);
    EXPECT_EQ(Calls(list), QStringList({"DL1ABC"}));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    list.SetAGOnly(false);
    EXPECT_EQ(list.rowCount(), 4);
}

// A list that goes while its records are read leaves the read behind: nothing comes to it.
TEST(CardList, AListGoneBeforeItsRecordsComeIsLeftAlone) {
    TTempDir folder;
    WriteCards(folder);
    WriteCollection(folder);
    for (int i = 0; i < 20; ++i) {
        auto list = std::make_unique<TCardList>();
        list->Load(Folder(folder));
    }
    QTest::qWait(300); // the reads end and queue nothing to a list that went
}
