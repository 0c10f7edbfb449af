// SPDX-License-Identifier: GPL-3.0-or-later
// What the cards prove, as a user finds it in the card window: each picture with its record, the
// search by country, the AG cards alone, the last night's cards, and the awards' tab with its
// totals, its table, a cell's cards and the table saved. Real card files and collections in a
// temporary folder, and a small country file made for the tests.
#include "app/cards/awards_view.h"
#include "app/cards/card_list.h"
#include "app/cards/card_window.h"
#include "app/cards/slideshow.h"
#include "card_files.h"
#include "collection_file.h"
#include "core/platform/file_store.h"
#include "core/run/inbox_collection.h"
#include "memory_byte_source.h"
#include "scripted_dialogs.h"
#include "shown_texts.h"
#include "temp_dir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const char* const Countries = "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I;\n"
                              "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;\n"
                              "DL,Germany,230,EU,14,28,51.00,-10.00,-1.0,DL;\n"
                              "EA8,Canary Islands,29,AF,33,36,28.32,15.85,0.0,EA8;\n"
                              "K,United States,291,NA,5,8,37.60,91.87,5.0,K W;\n";

TCountryData CountryFixture() {
    TMemoryByteSource source({Countries});
    return {
        std::make_shared<const TCountryFile>(TCountryFile::Read(source).value()), "cty.csv", {}};
}

std::string Record(const std::string& call, const std::string& date, const std::string& band,
                   const std::string& mode, const std::string& extra) {
    const auto tag = [](const char* name, const std::string& value) {
        return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value;
    };
    return tag("CALL", call) + tag("QSO_DATE", date) + tag("TIME_ON", "1730") + tag("BAND", band) +
           tag("MODE", mode) + extra + "<EOR>";
}

template <typename T> T* Find(const QWidget& window, const char* name) {
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class AwardsViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sicily is Italy's; the United States card has no record, and the Canary Islands record
        // no card yet.
        WriteCollection(folder, "eqsl-inbox-DL1ABC.adi",
                        {Record("IT9ABC", "20240105", "20M", "SSB",
                                "<QSLMSG:15>Grazie! 73, Tom<APP_EQSL_AG:1>Y<RST_SENT:2>59"
                                "<GRIDSQUARE:6>JM77ab<EQSL_QSLRDATE:8>20240110"),
                         Record("I1XYZ", "20240106", "40M", "CW", "<APP_EQSL_AG:1>N"),
                         Record("DL2XYZ", "20240107", "20M", "FT8", "<APP_EQSL_AG:1>Y"),
                         Record("EA8AB", "20240109", "15M", "FT8", "<APP_EQSL_AG:1>Y")});
        for (const char* name :
             {"IT9ABC_20240105_1730_20M_SSB.png", "I1XYZ_20240106_1730_40M_CW.png",
              "DL2XYZ_20240107_1730_20M_FT8.png", "K1ABC_20240108_1730_20M_FT8.png"}) {
            WriteCard(Path(folder, name), Qt::darkCyan);
        }
        window =
            std::make_unique<TCardWindow>(Native(folder.Path()), ReadCardImage, CountryFixture());
        QSignalSpy joined(window.get(), &TCardWindow::RecordsJoined);
        ASSERT_TRUE(joined.wait(10000));
        window->resize(1000, 700);
        window->show();
        grid = Find<QListView>(*window, "CardGrid");
    }
    void TearDown() override { shownTexts.ExpectAllInTemplate(dialogs, shownData); }

    QStringList Shown() const {
        QStringList labels;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            labels << grid->model()->index(row, 0).data().toString().section('\n', 0, 0);
        }
        return labels;
    }
    // The large card's fields, as "label: value".
    QStringList Details() const {
        auto* form = Find<QWidget>(*window, "CardDetails")->findChild<QFormLayout*>();
        QStringList fields;
        for (int row = 0; row < form->rowCount(); ++row) {
            const auto text = [&](QFormLayout::ItemRole role) {
                QLayoutItem* item = form->itemAt(row, role);
                auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
                return label != nullptr ? label->text() : QString();
            };
            fields << (text(QFormLayout::SpanningRole).isEmpty()
                           ? text(QFormLayout::LabelRole) + ": " + text(QFormLayout::FieldRole)
                           : text(QFormLayout::SpanningRole));
        }
        return fields;
    }
    void OpenAwards() const {
        auto* tabs = Find<QTabBar>(*window, "CardTabBar");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    }
    void ClickCell(int row, int column) const {
        auto* table = Find<QTableView>(*window, "AwardsTable");
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, column)).center());
    }

    TTempDir folder;
    TScriptedDialogs dialogs;
    TShownTextsWatch shownTexts;
    QStringList shownData = {"Grazie! 73, Tom"}; // the station's words, and files a test names
    std::unique_ptr<TCardWindow> window;
    QListView* grid = nullptr;
};

// Each picture shows its country, placed by its record, or by its name when it has none; the large
// card shows what the record says; a picture without its record says so.
TEST_F(AwardsViewTest, EachCardShowsItsCountryAndItsRecord) {
    EXPECT_EQ(Shown(), QStringList({"K1ABC · United States", "DL2XYZ · Germany", "I1XYZ · Italy",
                                    "IT9ABC · Italy"}));
    EXPECT_EQ(grid->model()->index(3, 0).data(Qt::AccessibleTextRole).toString().section('\n', 2),
              "Authenticity Guaranteed");
    ASSERT_TRUE(window->ShowLarge(3));
    EXPECT_EQ(Details(),
              QStringList({"Country: Italy", ": CQ zone 15, ITU zone 28, Europe",
                           "Grid square: JM77ab", "Report: 59",
                           "Received by eQSL: " +
                               QLocale().toString(QDate(2024, 1, 10), QLocale::ShortFormat),
                           "Authenticity Guaranteed: yes", "Message: Grazie! 73, Tom"}));
    ASSERT_TRUE(window->ShowLarge(0));
    EXPECT_EQ(Details(),
              QStringList({"Country: United States", ": CQ zone 5, ITU zone 8, North America",
                           "eQSL's record of this card is not in the folder."}));
}

// As a user would: "italy" finds Italy's cards, Sicily's among them; AG keeps the AG card; the
// awards' tab counts every card and a click on a number shows its cards; the table is saved.
TEST_F(AwardsViewTest, SearchItalyTickAGOpenTheAwardsAndClickACell) {
    QTest::keyClicks(Find<QLineEdit>(*window, "CardSearch"), "italy");
    EXPECT_EQ(Shown(), QStringList({"I1XYZ · Italy", "IT9ABC · Italy"}));
    QTest::mouseClick(Find<QCheckBox>(*window, "AGOnly"), Qt::LeftButton);
    EXPECT_EQ(Shown(), QStringList({"IT9ABC · Italy"}));
    EXPECT_EQ(Find<QLabel>(*window, "CardCount")->text(), "Cards: 1 of 4");
    Find<QLineEdit>(*window, "CardSearch")->clear();
    EXPECT_EQ(Shown(), QStringList({"DL2XYZ · Germany", "IT9ABC · Italy"}));
    QTest::mouseClick(Find<QCheckBox>(*window, "AGOnly"), Qt::LeftButton);

    OpenAwards();
    EXPECT_EQ(Find<QLabel>(*window, "AwardsTotals")->text(),
              "DXCC entities confirmed: 3, with AG cards: 2. CQ zones: 3. Continents: 2. Grid "
              "squares: 1.");
    EXPECT_EQ(Find<QLabel>(*window, "AwardsCards")->text(),
              "Cards: 4, AG cards: 2, calls in no country: 0");
    const QAbstractItemModel* table = Find<QTableView>(*window, "AwardsTable")->model();
    ASSERT_EQ(table->rowCount(), 3);
    ASSERT_EQ(table->columnCount(), 4);
    QStringList cells;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            cells << table->index(row, column).data().toString();
        }
    }
    EXPECT_EQ(table->headerData(1, Qt::Horizontal).toString(), "40M");
    EXPECT_EQ(cells, QStringList({"Germany", "", "1", "1", "Italy", "1", "1", "2", "United States",
                                  "", "1", "1"}));

    ClickCell(1, 2); // Italy on 20 m
    EXPECT_EQ(Find<QTabBar>(*window, "CardTabBar")->currentIndex(), 0);
    EXPECT_EQ(Shown(), QStringList({"IT9ABC · Italy"}));
    EXPECT_EQ(Find<QLabel>(*window, "CellShown")->text(), "Shown: Italy, 20M");
    QTest::mouseClick(Find<QPushButton>(*window, "ShowAllCards"), Qt::LeftButton);
    EXPECT_EQ(Shown().size(), 4);

    // AG only, by mode: the row's total asks for its AG cards alone.
    OpenAwards();
    QTest::mouseClick(Find<QCheckBox>(*window, "AwardsAGOnly"), Qt::LeftButton);
    Find<QComboBox>(*window, "AwardsAxis")->setCurrentIndex(1);
    EXPECT_EQ(table->headerData(1, Qt::Horizontal).toString(), "FT8");
    EXPECT_EQ(table->index(1, 0).data().toString(), "Italy");
    ClickCell(1, table->columnCount() - 1);
    EXPECT_EQ(Shown(), QStringList({"IT9ABC · Italy"}));
    EXPECT_TRUE(Find<QCheckBox>(*window, "AGOnly")->isChecked());

    OpenAwards();
    Find<QComboBox>(*window, "AwardsRows")->setCurrentIndex(1); // CQ zones
    const QString saved = Native(folder.Path() / "awards.csv");
    dialogs.SaveAnswers.push_back(saved);
    QTest::mouseClick(Find<QPushButton>(*window, "AwardsSave"), Qt::LeftButton);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "CQ zone,FT8,SSB,Total\r\n14,1,,1\r\n15,,1,1\r\n");
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

// The last night's cards are those written since the night wrote the account's collection; a
// card a run stores now is one of them, and gets its record when the collection is read again.
TEST_F(AwardsViewTest, LastNightsCardsAndACardStoredNow) {
    const auto collection = folder.Path() / "eqsl-inbox-DL1ABC.adi";
    const auto night = std::filesystem::last_write_time(collection);
    std::filesystem::last_write_time(folder.Path() / "I1XYZ_20240106_1730_40M_CW.png",
                                     night - std::chrono::hours(24));
    std::filesystem::last_write_time(folder.Path() / "DL2XYZ_20240107_1730_20M_FT8.png",
                                     night - std::chrono::hours(25));
    QTest::mouseClick(Find<QCheckBox>(*window, "LastNight"), Qt::LeftButton);
    EXPECT_EQ(Shown(), QStringList({"IT9ABC · Italy"})); // K1ABC has no record: no night's

    // Tonight's export brought W1AW: the collection is written, then the card.
    WriteCollection(folder, "eqsl-inbox-DL1ABC.adi",
                    {Record("IT9ABC", "20240105", "20M", "SSB", ""),
                     Record("W1AW", "20240110", "20M", "CW", "<APP_EQSL_AG:1>Y")});
    const QString stored = Path(folder, "W1AW_20240110_1730_20M_CW.png");
    WriteCard(stored, Qt::darkRed);
    QSignalSpy joined(window.get(), &TCardWindow::RecordsJoined);
    window->CardStored(stored);
    EXPECT_EQ(Shown(), QStringList({"W1AW · United States", "IT9ABC · Italy"}));
    EXPECT_FALSE(grid->model()->index(0, 0).data(TCardList::AGRole).toBool());
    // Read again, the collection is tonight's: the cards before it are an earlier night's.
    ASSERT_TRUE(joined.wait(10000));
    EXPECT_EQ(Shown(), QStringList({"W1AW · United States"}));
    EXPECT_TRUE(grid->model()->index(0, 0).data(TCardList::AGRole).toBool());
}

// The awards follow a night's cards as they come, whether the grid shows them or not, and count
// a contact once though its card is there as JPEG and as PNG.
TEST_F(AwardsViewTest, TheAwardsFollowANightAndCountEachContactOnce) {
    QTest::mouseClick(Find<QCheckBox>(*window, "AGOnly"), Qt::LeftButton);
    OpenAwards();
    auto* cards = Find<QLabel>(*window, "AwardsCards");
    EXPECT_EQ(cards->text(), "Cards: 4, AG cards: 2, calls in no country: 0");
    for (const char* name : {"W1AW_20240110_1730_20M_CW.png", "IT9ABC_20240105_1730_20M_SSB.jpg"}) {
        WriteCard(Path(folder, name), Qt::darkRed);
        window->CardStored(Path(folder, name));
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cards->text() == "Cards: 5, AG cards: 2, calls in no country: 0"; }, 10000))
        << cards->text().toStdString();
}

// An album is made of the cards shown, as the search and the AG box leave them: "italy" and AG
// make an album of Sicily's AG card alone. The PDF is read back with Debian's pdftotext; on
// Windows (under Wine) the album module's own suite checks the files it writes.
#ifndef _WIN32
TEST_F(AwardsViewTest, AnAlbumOfTheCardsShown) {
    QTest::keyClicks(Find<QLineEdit>(*window, "CardSearch"), "italy");
    QTest::mouseClick(Find<QCheckBox>(*window, "AGOnly"), Qt::LeftButton);
    const QString saved = Native(folder.Path() / "album");
    dialogs.SaveAnswers.push_back(saved); // typed without its ending
    shownData << QDir::toNativeSeparators(saved + ".pdf");
    QTest::mouseClick(Find<QPushButton>(*window, "AlbumButton"), Qt::LeftButton);
    auto* dialog = Find<QDialog>(*window, "AlbumDialog");
    ASSERT_NE(dialog, nullptr);
    Find<QComboBox>(*dialog, "AlbumPerPage")->setCurrentIndex(0); // one a page
    QTest::mouseClick(Find<QPushButton>(*dialog, "AlbumGo"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !dialogs.Shown.isEmpty() &&
                   !Find<QWidget>(*window, "AlbumProgress")->isVisible();
        },
        20000));
    EXPECT_EQ(dialogs.Shown.front().section('|', 1),
              "The album is saved: " + QDir::toNativeSeparators(saved + ".pdf"));
    QProcess text;
    text.start("pdftotext", {"-layout", saved + ".pdf", "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(pages.contains("IT9ABC")) << pages.toStdString();
    EXPECT_TRUE(pages.contains("Grazie! 73, Tom")) << pages.toStdString();
    for (const char* left : {"I1XYZ", "DL2XYZ", "K1ABC"}) {
        EXPECT_FALSE(pages.contains(left)) << left;
    }
    EXPECT_TRUE(Find<QPushButton>(*window, "AlbumButton")->isEnabled());
}
#endif

// The slideshow shows the cards shown, from the first, until Esc.
TEST_F(AwardsViewTest, TheSlideshowShowsTheCardsShown) {
    QTest::keyClicks(Find<QLineEdit>(*window, "CardSearch"), "italy");
    window->findChild<QAction*>("SlideshowInOrder")->trigger();
    auto* show = window->findChild<TSlideshow*>();
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(QDir::fromNativeSeparators(show->Current()),
              QDir::fromNativeSeparators(Path(folder, "I1XYZ_20240106_1730_40M_CW.png")));
    QSignalSpy ended(show, &TSlideshow::Ended);
    QTest::keyClick(show, Qt::Key_Escape);
    EXPECT_EQ(ended.count(), 1);
}

// A damaged collection costs the records, never the pictures: every card shows as its name tells.
TEST(AwardsViewAlone, ADamagedCollectionLeavesThePicturesAsTheirNamesTell) {
    TTempDir folder;
    TScriptedDialogs dialogs;
    folder.Write("eqsl-inbox-DL1ABC.adi", "<PROGRAMID:8>Tarvelin\r\n<EOH>\r\n<CALL:5>I1XY");
    WriteCard(Path(folder, "I1XYZ_20240106_1730_40M_CW.png"), Qt::darkCyan);
    TCardWindow window(Native(folder.Path()), ReadCardImage, CountryFixture());
    QSignalSpy joined(&window, &TCardWindow::RecordsJoined);
    ASSERT_TRUE(joined.wait(10000));
    const QAbstractItemModel* cards = window.findChild<QListView*>("CardGrid")->model();
    ASSERT_EQ(cards->rowCount(), 1);
    EXPECT_EQ(cards->index(0, 0).data().toString().section('\n', 0, 0), "I1XYZ · Italy");
    ASSERT_TRUE(window.ShowLarge(0));
    QStringList details;
    for (const QLabel* label : window.findChild<QWidget*>("CardDetails")->findChildren<QLabel*>()) {
        details << label->text();
    }
    EXPECT_TRUE(details.contains("eQSL's record of this card is not in the folder."))
        << details.join('|').toStdString();
}

} // namespace
