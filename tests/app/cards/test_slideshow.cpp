// SPDX-License-Identifier: GPL-3.0-or-later
// The slideshow of the cards a card window shows, over a real folder of cards: the timer's steps
// on a fast interval, the arrows, the pause, the end, a shuffled round, cards a night stores
// meanwhile, the caption with what the records say, and a file that is no picture. Keys go where
// a user's go: to the window that has the focus.
#include "app/cards/card_list.h"
#include "app/cards/slideshow.h"
#include "card_files.h"
#include "collection_file.h"
#include "core/platform/file_store.h"
#include "core/run/inbox_collection.h"
#include "memory_byte_source.h"
#include "scripted_dialogs.h"
#include "shown_texts.h"
#include "temp_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using namespace tarvelin;
using namespace tarvelin::testing;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct TCardFile {
    const char* name;
    QColor colour;
};

// Four pictures of colours of their own and one file that is no picture; the list shows them
// newest first: K1-P, DL1ABC, EA1XYZ, W1AW, JA1AAA.
const TCardFile Cards[] = {
    {"DL1ABC_20240315_1200_20M_FT8.png", Qt::red},
    {"EA1XYZ_20230101_0800_40M_SSB.png", Qt::green},
    {"K1-P_20240316_1300_2M_FM.png", Qt::blue},
    {"JA1AAA_20190704_2359_15M_CW.png", Qt::yellow},
};
const char* const BrokenCard = "W1AW_20200202_0202_80M_RTTY.jpg";
const QStringList Listed = {"K1-P", "DL1ABC", "EA1XYZ", "W1AW", "JA1AAA"};

QString CallOf(const QString& path) {
    return QFileInfo(path).fileName().section('_', 0, 0);
}

QStringList Calls(const QSignalSpy& stepped) {
    QStringList calls;
    for (const QList<QVariant>& step : stepped) {
        calls << CallOf(step.at(0).toString());
    }
    return calls;
}

template <typename T> T* Find(const QWidget& window, const char* name) {
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

bool Near(QColor seen, QColor expected) {
    return std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
               std::abs(seen.blue() - expected.blue()) <=
           24;
}

class SlideshowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const TCardFile& card : Cards) {
            WriteCard(Path(folder, card.name), card.colour);
        }
        folder.Write(BrokenCard, "this is no picture");
        folder.Write("notes.txt", "no card");
        cards = std::make_unique<TCardList>();
        cards->Load(Native(folder.Path()));
        QSignalSpy joined(cards.get(), &TCardList::Joined);
        ASSERT_TRUE(joined.wait(10000));
    }
    void TearDown() override { shownTexts.ExpectAllInTemplate(dialogs); }

    // Started as the card window starts it; true once it has the keyboard.
    bool Started(TSlideshow::TOrder order, std::chrono::milliseconds interval) {
        show = std::make_unique<TSlideshow>(*cards, ReadCardImage, order);
        show->SetInterval(interval);
        stepped = std::make_unique<QSignalSpy>(show.get(), &TSlideshow::Stepped);
        return show->Start() && QTest::qWaitForWindowActive(show.get()) &&
               QApplication::focusWidget() == show.get();
    }
    void Press(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
    }
    bool Steps(qsizetype count) {
        return QTest::qWaitFor([&] { return stepped->size() >= count; }, 10000);
    }
    QString Caption() const { return Find<QLabel>(*show, "SlideCaption")->text(); }
    QWidget* Picture() const { return Find<QWidget>(*show, "SlidePicture"); }
    // Waits until the card on screen shows this colour at its middle and at its left edge: a
    // card fills the screen's width or height.
    bool Shows(QColor colour) {
        return QTest::qWaitFor(
            [&] {
                const QImage shot = Picture()->grab().toImage();
                const int y = shot.height() / 2;
                return Near(shot.pixelColor(shot.width() / 2, y), colour) &&
                       Near(shot.pixelColor(4, y), colour);
            },
            10000);
    }

    TTempDir folder;
    TScriptedDialogs dialogs;
    TShownTextsWatch shownTexts;
    std::unique_ptr<TCardList> cards;
    std::unique_ptr<TSlideshow> show;
    std::unique_ptr<QSignalSpy> stepped;
};

} // namespace

TEST_F(SlideshowTest, TheTimerGoesRoundTheCardsInTheListsOrderFullScreenAndStartsOver) {
    ASSERT_TRUE(Started(TSlideshow::TOrder::Listed, 30ms));
    EXPECT_TRUE(show->isFullScreen());
    EXPECT_FALSE(show->accessibleName().isEmpty());
    EXPECT_FALSE(Picture()->accessibleName().isEmpty());
    // The keys are told as it begins, and gone once the show goes on.
    auto* note = Find<QLabel>(*show, "SlideNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Left and Right arrows: another card. Space: pause. Esc: end.");
    ASSERT_TRUE(Steps(8)) << Calls(*stepped).join(' ').toStdString();
    EXPECT_EQ(Calls(*stepped).mid(0, 8), Listed + QStringList({"K1-P", "DL1ABC", "EA1XYZ"}));
    EXPECT_FALSE(note->isVisible());
}

TEST_F(SlideshowTest, ArrowsStepBothWaysRoundTheEndsAndRestartTheInterval) {
    ASSERT_TRUE(Started(TSlideshow::TOrder::Listed, 60s));
    EXPECT_EQ(Caption(), "K1-P\n2024-03-16  2M  FM");
    EXPECT_TRUE(Shows(Qt::blue));
    Press(Qt::Key_Right);
    EXPECT_EQ(Caption(), "DL1ABC\n2024-03-15  20M  FT8");
    EXPECT_TRUE(Shows(Qt::red));
    Press(Qt::Key_Left);
    Press(Qt::Key_Left);
    EXPECT_EQ(CallOf(show->Current()), "JA1AAA");
    EXPECT_TRUE(Shows(Qt::yellow));
    Press(Qt::Key_Right);
    EXPECT_EQ(Calls(*stepped), QStringList({"K1-P", "DL1ABC", "K1-P", "JA1AAA", "K1-P"}));

    // A card stepped to by hand stays its whole time: the timer that ran for the card before
    // does not take it away early.
    constexpr auto interval = 400ms;
    show->SetInterval(interval);
    const qsizetype before = stepped->size();
    ASSERT_TRUE(Steps(before + 1)); // by the timer
    QTest::qWait(250);
    const qsizetype pressed = stepped->size();
    QElapsedTimer since;
    Press(Qt::Key_Right);
    since.start();
    ASSERT_EQ(stepped->size(), pressed + 1);
    ASSERT_TRUE(Steps(pressed + 2));
    EXPECT_GE(since.elapsed(), 360) << "ms after the key";
}

TEST_F(SlideshowTest, SpacePausesWithANoteAndGoesOn) {
    ASSERT_TRUE(Started(TSlideshow::TOrder::Listed, 30ms));
    ASSERT_TRUE(Steps(2));
    Press(Qt::Key_Space);
    EXPECT_TRUE(show->IsPaused());
    auto* note = Find<QLabel>(*show, "SlideNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "Paused: Space goes on");
    const QString paused = show->Current();
    const qsizetype steps = stepped->size();
    QTest::qWait(300); // ten intervals
    EXPECT_EQ(stepped->size(), steps);
    EXPECT_EQ(show->Current(), paused);
    // An arrow steps once; the show stays paused.
    Press(Qt::Key_Right);
    QTest::qWait(300);
    EXPECT_EQ(stepped->size(), steps + 1);
    EXPECT_TRUE(show->IsPaused());

    Press(Qt::Key_Space);
    EXPECT_FALSE(show->IsPaused());
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(Steps(steps + 3));
}

TEST_F(SlideshowTest, EscClosesTheWindowAndSaysSo) {
    ASSERT_TRUE(Started(TSlideshow::TOrder::Listed, 30ms));
    QSignalSpy ended(show.get(), &TSlideshow::Ended);
    Press(Qt::Key_Escape);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_FALSE(show->isVisible());
    const qsizetype steps = stepped->size();
    QTest::qWait(150);
    EXPECT_EQ(stepped->size(), steps) << "stepped on after its end";
    // Started again, it begins again.
    ASSERT_TRUE(show->Start());
    EXPECT_EQ(CallOf(show->Current()), "K1-P");
}

TEST_F(SlideshowTest, ShuffledShowsEveryCardOnceARound) {
    ASSERT_TRUE(Started(TSlideshow::TOrder::Shuffled, 30ms));
    constexpr int rounds = 4;
    ASSERT_TRUE(Steps(rounds * Listed.size()));
    const QStringList calls = Calls(*stepped);
    QStringList sorted = Listed;
    sorted.sort();
    bool shuffled = false;
    for (int round = 0; round < rounds; ++round) {
        QStringList one = calls.mid(round * Listed.size(), Listed.size());
        shuffled = shuffled || one != Listed;
        one.sort();
        EXPECT_EQ(one, sorted) << "round " << round << ": " << calls.join(' ').toStdString();
    }
    // Four rounds all in the list's order: one chance in two hundred million.
    EXPECT_TRUE(shuffled) << calls.join(' ').toStdString();
    for (qsizetype i = 1; i < calls.size(); ++i) {
        EXPECT_NE(calls[i], calls[i - 1]) << "twice in a row at " << i;
    }
}

// A night's card comes next, once, and stands first in the rounds that follow, as it does in
// the list; a card stored again, or one the window's choices leave out, is no new card. The list
// changing or going under the show leaves it going on with the cards it has.
TEST_F(SlideshowTest, ACardStoredDuringTheShowComesNextOnce) {
    ASSERT_TRUE(Started(TSlideshow::TOrder::Listed, 60s));
    Press(Qt::Key_Right); // DL1ABC
    WriteCard(Path(folder, "F1AAA_20250101_0000_20M_FT8.png"), Qt::cyan);
    ASSERT_TRUE(cards->AddStored(Path(folder, "F1AAA_20250101_0000_20M_FT8.png")));
    Press(Qt::Key_Right);
    EXPECT_EQ(Caption(), "F1AAA\n2025-01-01  20M  FT8");
    EXPECT_TRUE(Shows(Qt::cyan));
    for (int i = 0; i < 5; ++i) {
        Press(Qt::Key_Right);
    }
    EXPECT_EQ(Calls(*stepped), QStringList({"K1-P", "DL1ABC", "F1AAA", "EA1XYZ", "W1AW", "JA1AAA",
                                            "F1AAA", "K1-P"}));

    // Stored again under its name: the same card, not shown before DL1ABC.
    ASSERT_TRUE(cards->AddStored(Path(folder, Cards[1].name)));
    // Left out by the search the window has now.
    cards->SetFilter("1");
    WriteCard(Path(folder, "G0XYZ_20250102_0000_40M_SSB.png"), Qt::magenta);
    ASSERT_TRUE(cards->AddStored(Path(folder, "G0XYZ_20250102_0000_40M_SSB.png")));
    ASSERT_EQ(cards->RowOf(Path(folder, "G0XYZ_20250102_0000_40M_SSB.png")), -1);
    Press(Qt::Key_Right);
    EXPECT_EQ(CallOf(show->Current()), "DL1ABC");

    // Another folder read into the list, then the list gone.
    TTempDir other;
    cards->Load(Native(other.Path()));
    Press(Qt::Key_Right);
    EXPECT_EQ(Caption(), "EA1XYZ\n2023-01-01  40M  SSB");
    EXPECT_TRUE(Shows(Qt::green));
    cards.reset();
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(Caption(), "JA1AAA\n2019-07-04  15M  CW");
    EXPECT_TRUE(Shows(Qt::yellow));
}

TEST_F(SlideshowTest, AFileThatIsNoPictureSaysWhyAndTheShowGoesOn) {
    ASSERT_TRUE(Started(TSlideshow::TOrder::Listed, 60s));
    for (int i = 0; i < 3; ++i) {
        Press(Qt::Key_Right);
    }
    ASSERT_EQ(CallOf(show->Current()), "W1AW");
    EXPECT_EQ(Caption(), "W1AW\n2020-02-02  80M  RTTY");
    const QString why = "This card could not be read: it holds no JPEG, PNG or GIF picture";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Picture()->accessibleDescription() == why; }, 10000))
        << Picture()->accessibleDescription().toStdString();
    // The card before it is gone from the screen; the reason stands in the picture's place.
    const QImage shot = Picture()->grab().toImage();
    EXPECT_FALSE(Near(shot.pixelColor(shot.rect().center()), Qt::green));
    // The timer takes the show on past it.
    show->SetInterval(100ms);
    ASSERT_TRUE(Steps(stepped->size() + 1));
    EXPECT_EQ(CallOf(show->Current()), "JA1AAA");
    EXPECT_TRUE(Shows(Qt::yellow));
}

namespace {

const char* const Countries = "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I;\n"
                              "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;\n";

std::string Record(const std::string& call, const std::string& date, const std::string& band,
                   const std::string& mode, bool ag) {
    const auto tag = [](const char* name, const std::string& value) {
        return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value;
    };
    return tag("CALL", call) + tag("QSO_DATE", date) + tag("TIME_ON", "1730") + tag("BAND", band) +
           tag("MODE", mode) + tag("APP_EQSL_AG", ag ? "Y" : "N") + "<EOR>";
}

} // namespace

// The caption as the records tell it, on a white card too: light words on a dark band, under
// the picture and never over it.
TEST(Slideshow, TheCaptionTellsCallCountryContactAndAGOnADarkBand) {
    TTempDir folder;
    TScriptedDialogs dialogs;
    TShownTextsWatch shownTexts;
    WriteCollection(folder, "eqsl-inbox-DL1ABC.adi",
                    {Record("IT9ABC", "20240105", "20M", "SSB", true),
                     Record("I1XYZ", "20240106", "40M", "CW", false)});
    WriteCard(Path(folder, "IT9ABC_20240105_1730_20M_SSB.png"), Qt::white);
    WriteCard(Path(folder, "I1XYZ_20240106_1730_40M_CW.png"), Qt::white);
    TMemoryByteSource source({Countries});
    TCardList cards(std::make_shared<const TCountryFile>(TCountryFile::Read(source).value()));
    QSignalSpy joined(&cards, &TCardList::Joined);
    cards.Load(Native(folder.Path()));
    ASSERT_TRUE(joined.wait(10000));

    TSlideshow show(cards, ReadCardImage);
    ASSERT_TRUE(show.Start());
    auto* caption = Find<QLabel>(show, "SlideCaption");
    auto* mark = Find<QLabel>(show, "SlideAGMark");
    auto* picture = Find<QWidget>(show, "SlidePicture");
    EXPECT_EQ(caption->text(), "I1XYZ · Italy\n2024-01-06  40M  CW");
    EXPECT_FALSE(mark->isVisible());
    QTest::keyClick(&show, Qt::Key_Right);
    EXPECT_EQ(caption->text(), "IT9ABC · Italy\n2024-01-05  20M  SSB");
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), "AG");
    EXPECT_EQ(picture->accessibleDescription(),
              "IT9ABC · Italy  2024-01-05  20M  SSB  Authenticity Guaranteed");

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shot = picture->grab().toImage();
            return shot.pixelColor(shot.rect().center()) == QColor(Qt::white);
        },
        10000));
    const QImage shot = show.grab().toImage();
    const QRect band = Find<QWidget>(show, "SlideBand")->geometry();
    ASSERT_FALSE(band.intersects(picture->geometry()));
    int light = 0;
    int dark = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            const int lightness = shot.pixelColor(x, y).lightness();
            light += lightness > 200 ? 1 : 0;
            dark += lightness < 50 ? 1 : 0;
        }
    }
    const int all = band.width() * band.height();
    EXPECT_GT(dark, all * 3 / 4) << "of " << all << " pixels of the band";
    // The caption's letters.
    EXPECT_GT(light, all / 100) << "of " << all << " pixels of the band";
    shownTexts.ExpectAllInTemplate(dialogs);
}
