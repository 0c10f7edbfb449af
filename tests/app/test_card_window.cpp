// SPDX-License-Identifier: GPL-3.0-or-later
// The card window over a real folder of cards: order, labels, search, thumbnails made from the
// files, a file that is no picture, and a card shown large.
#include "card_window.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "thumbnails.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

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

// Five cards of colours of their own (one of them a JPEG, one no picture at all) among files
// that are no cards.
const TCardFile Cards[] = {
    {"DL1ABC_20240315_1200_20M_FT8.png", Qt::red},
    {"EA1XYZ_20230101_0800_40M_SSB.png", Qt::green},
    {"K1-P_20240315_1300_2M_FM.jpg", Qt::blue},
    {"JA1AAA_20190704_2359_15M_CW.png", Qt::yellow},
};
const char* const BrokenCard = "W1AW_20200202_0202_80M_RTTY.jpg";
const char* const NoCards[] = {"config.ini", "notes.txt", "photo.jpg",
                               "DL1ABC_20241301_1200_20M_FT8.png",
                               "DL1ABC_20240315_1200_20M_FT8.png.tmp"};

QString Path(const TTempDir& folder, const QByteArray& name) {
    return QString::fromStdString((folder.Path() / name.toStdString()).string());
}

void WriteCard(const QString& path, QColor colour, QSize size = {300, 192}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, nullptr, 95)) << path.toStdString();
}

QStringList CallsShown(QListView* grid) {
    QStringList calls;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        calls << grid->model()->index(row, 0).data().toString().section('\n', 0, 0);
    }
    return calls;
}

template <typename T> T* Find(const QWidget& window, const char* name) {
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class CardWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const TCardFile& card : Cards) {
            WriteCard(Path(folder, card.name), card.colour);
        }
        folder.Write(BrokenCard, "this is no picture");
        for (const char* name : NoCards) {
            folder.Write(name, "x");
        }
        window = std::make_unique<TCardWindow>(QString::fromStdString(folder.Path().string()));
        window->resize(900, 640);
        grid = Find<QListView>(*window, "CardGrid");
        search = Find<QLineEdit>(*window, "CardSearch");
        QObject::connect(window.get(), &TCardWindow::ThumbnailsSettled, [this] { ++settled; });
    }

    // Waits until the cards in view have their thumbnails.
    bool Settled() {
        const int before = settled;
        return QTest::qWaitFor([&] { return settled > before; }, 10000);
    }
    bool ShownWithThumbnails() {
        window->show();
        return Settled();
    }

    // A colour inside the thumbnail of the card in this row, away from a frame's cross.
    QColor ThumbnailColour(int row) {
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        return shot.pixelColor(cell.left() + 6 + 40, cell.top() + 6 + 20);
    }

    TTempDir folder;
    TScriptedDialogs dialogs;
    std::unique_ptr<TCardWindow> window;
    QListView* grid = nullptr;
    QLineEdit* search = nullptr;
    int settled = 0;
};

} // namespace

TEST_F(CardWindowTest, ShowsTheCardsOfTheFolderNewestFirstWithTheirLabels) {
    EXPECT_EQ(CallsShown(grid), QStringList({"K1-P", "DL1ABC", "EA1XYZ", "W1AW", "JA1AAA"}));
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "K1-P\n2024-03-15  2M  FM");
    EXPECT_EQ(grid->model()->index(4, 0).data().toString(), "JA1AAA\n2019-07-04  15M  CW");
    EXPECT_EQ(Find<QLabel>(*window, "CardCount")->text(), "Cards: 5");
    EXPECT_EQ(window->windowTitle(), "Cards in " + QDir::toNativeSeparators(QString::fromStdString(
                                                       folder.Path().string())));
    EXPECT_FALSE(grid->accessibleName().isEmpty());
    EXPECT_FALSE(search->accessibleName().isEmpty());
    EXPECT_FALSE(Find<QWidget>(*window, "CardPicture")->accessibleName().isEmpty());
}

TEST_F(CardWindowTest, TheSearchNarrowsByCallBandModeOrYearAsTheUserTypes) {
    const struct {
        const char* typed;
        QStringList calls;
    } cases[] = {
        {"dl", {"DL1ABC"}},
        {"xyz", {"EA1XYZ"}},
        {"k1-", {"K1-P"}},
        {"40", {"EA1XYZ"}}, // the band begins with it
        {"2m", {"K1-P"}},   // "20M" does not begin with it
        {"ft", {"DL1ABC"}}, // the mode begins with it
        {"2024", {"K1-P", "DL1ABC"}},
        {"2024 fm", {"K1-P"}}, // every word must match
        {"  ", {"K1-P", "DL1ABC", "EA1XYZ", "W1AW", "JA1AAA"}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        search->clear();
        QTest::keyClicks(search, c.typed);
        EXPECT_EQ(CallsShown(grid), c.calls) << c.typed;
    }
    EXPECT_EQ(Find<QLabel>(*window, "CardCount")->text(), "Cards: 0 of 5");
}

// What the grid shows is made from the files themselves; a file that is no picture gets a frame
// in its place, and the window goes on.
TEST_F(CardWindowTest, ThumbnailsComeFromTheFilesAndAFileThatIsNoPictureGetsAFrame) {
    ASSERT_TRUE(ShownWithThumbnails());
    const QColor expected[] = {Qt::blue, Qt::red, Qt::green, QColor(), Qt::yellow};
    for (int row = 0; row < 5; ++row) {
        const QColor seen = ThumbnailColour(row);
        if (!expected[row].isValid()) {
            EXPECT_TRUE(seen.red() == seen.green() && seen.green() == seen.blue()) << row;
            continue;
        }
        // The JPEG's colours come back near, not exact.
        EXPECT_NEAR(seen.red(), expected[row].red(), 8) << row;
        EXPECT_NEAR(seen.green(), expected[row].green(), 8) << row;
        EXPECT_NEAR(seen.blue(), expected[row].blue(), 8) << row;
    }
}

// Of a large folder only the cards that come into view get thumbnails: a jump to the end leaves
// those passed over alone.
TEST(CardWindow, OnlyCardsInViewGetThumbnails) {
    TTempDir folder;
    constexpr int count = 400;
    for (int i = 0; i < count; ++i) {
        const QString date = QDate(2020, 1, 1).addDays(i).toString("yyyyMMdd");
        WriteCard(Path(folder, QString("T%1_%2_1200_20M_FT8.png").arg(i).arg(date).toUtf8()),
                  QColor::fromHsv(i % 360, 255, 200), {60, 40});
    }
    TCardWindow window(QString::fromStdString(folder.Path().string()));
    window.resize(900, 640);
    auto* grid = window.findChild<QListView*>("CardGrid");
    int made = 0;
    int settled = 0;
    QObject::connect(window.findChild<TThumbnails*>(), &TThumbnails::Ready, [&] { ++made; });
    QObject::connect(&window, &TCardWindow::ThumbnailsSettled, [&] { ++settled; });
    window.show();
    grid->scrollToBottom();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return settled > 0 &&
                   grid->verticalScrollBar()->value() == grid->verticalScrollBar()->maximum();
        },
        10000));
    const int last = grid->model()->rowCount() - 1;
    const QRect cell = grid->visualRect(grid->model()->index(last, 0));
    ASSERT_TRUE(grid->viewport()->rect().contains(cell.center()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shot = grid->viewport()->grab().toImage();
            return shot.pixelColor(cell.left() + 6 + 88, cell.top() + 6 + 56) ==
                   QColor::fromHsv(0, 255, 200).toRgb();
        },
        10000));
    EXPECT_LT(made, 100) << "of " << count;
}

// A card is read at about the thumbnail's size, keeping its shape, and never enlarged.
TEST(Thumbnails, AreMadeAtTheirSizeKeepingTheCardsShape) {
    TTempDir folder;
    const struct {
        const char* name;
        QSize card;
        QSize thumbnail;
    } cases[] = {
        {"wide.jpg", {1000, 640}, {176, 113}},
        {"tall.png", {400, 800}, {56, 113}},
        {"small.png", {50, 32}, {50, 32}},
    };
    for (const auto& c : cases) {
        WriteCard(Path(folder, c.name), Qt::darkCyan, c.card);
        EXPECT_EQ(TThumbnails::Make(Path(folder, c.name), {176, 113}).size(), c.thumbnail)
            << c.name;
    }
    folder.Write("empty.jpg", "");
    folder.Write("text.png", "not a picture at all");
    for (const char* name : {"empty.jpg", "text.png", "missing.jpg"}) {
        EXPECT_TRUE(TThumbnails::Make(Path(folder, name), {176, 113}).isNull()) << name;
    }
}

TEST_F(CardWindowTest, ACardLargeWithPreviousNextAndOpen) {
    window->show();
    auto* pages = window->findChild<QStackedWidget*>();
    auto* caption = Find<QLabel>(*window, "CardCaption");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 0)).center());
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(caption->text(), "DL1ABC  2024-03-15  20M  FT8");

    QWidget* picture = Find<QWidget>(*window, "CardPicture");
    QTest::keyClick(picture, Qt::Key_Right);
    EXPECT_EQ(caption->text(), "EA1XYZ  2023-01-01  40M  SSB");
    // The large card fills the window's width or height, keeping its shape; no wider than itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shot = picture->grab().toImage();
            return shot.pixelColor(shot.rect().center()) == QColor(Qt::green);
        },
        10000));

    QTest::keyClick(picture, Qt::Key_Right);
    EXPECT_EQ(caption->text(), "W1AW  2020-02-02  80M  RTTY");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return picture->accessibleDescription().startsWith("This card could not be read"); },
        10000));
    EXPECT_EQ(picture->accessibleDescription(),
              "This card could not be read: it holds no JPEG, PNG or GIF picture");
    EXPECT_NE(picture->grab().toImage().pixelColor(picture->rect().center()), QColor(Qt::green));
    QTest::mouseClick(Find<QPushButton>(*window, "OpenCardButton"), Qt::LeftButton);
    EXPECT_EQ(dialogs.OpenedOnDesktop,
              QStringList({QDir::fromNativeSeparators(Path(folder, BrokenCard))}));

    QTest::mouseClick(Find<QPushButton>(*window, "NextCardButton"), Qt::LeftButton);
    EXPECT_EQ(caption->text(), "JA1AAA  2019-07-04  15M  CW");
    EXPECT_FALSE(Find<QPushButton>(*window, "NextCardButton")->isEnabled());
    QTest::keyClick(picture, Qt::Key_Right); // the last card stays
    EXPECT_EQ(caption->text(), "JA1AAA  2019-07-04  15M  CW");
    QTest::mouseClick(Find<QPushButton>(*window, "PreviousCardButton"), Qt::LeftButton);
    EXPECT_EQ(caption->text(), "W1AW  2020-02-02  80M  RTTY");

    QTest::keyClick(picture, Qt::Key_Escape);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 3);
}

// Cards stored by a run come on top in the order they came, whatever their contact's date; files
// of another folder and files that are no cards do not.
TEST_F(CardWindowTest, StoredCardsComeOnTop) {
    ASSERT_TRUE(ShownWithThumbnails());
    TTempDir other;
    WriteCard(Path(other, "F1AAA_20250101_0000_20M_FT8.png"), Qt::cyan);
    window->CardStored(Path(other, "F1AAA_20250101_0000_20M_FT8.png"));
    folder.Write("inbox.tmp", "x");
    window->CardStored(Path(folder, "inbox.tmp"));

    WriteCard(Path(folder, "OH2AAA_20100101_0000_20M_FT8.png"), Qt::magenta);
    window->CardStored(Path(folder, "OH2AAA_20100101_0000_20M_FT8.png"));
    WriteCard(Path(folder, "OH3AAA_20110101_0000_20M_FT8.png"), Qt::darkRed);
    window->CardStored(Path(folder, "OH3AAA_20110101_0000_20M_FT8.png"));
    // A card the run stored again under its name comes up, once, with its new picture.
    WriteCard(Path(folder, Cards[3].name), Qt::darkGreen);
    window->CardStored(Path(folder, Cards[3].name));
    EXPECT_EQ(CallsShown(grid),
              QStringList({"JA1AAA", "OH3AAA", "OH2AAA", "K1-P", "DL1ABC", "EA1XYZ", "W1AW"}));
    EXPECT_EQ(Find<QLabel>(*window, "CardCount")->text(), "Cards: 7");
    EXPECT_TRUE(Settled());
    EXPECT_EQ(ThumbnailColour(0), QColor(Qt::darkGreen));
    EXPECT_EQ(ThumbnailColour(1), QColor(Qt::darkRed));

    // A card stored while the newest is shown large comes before it.
    ASSERT_TRUE(window->ShowLarge(0));
    auto* previous = Find<QPushButton>(*window, "PreviousCardButton");
    EXPECT_FALSE(previous->isEnabled());
    WriteCard(Path(folder, "OH4AAA_20120101_0000_20M_FT8.png"), Qt::darkBlue);
    window->CardStored(Path(folder, "OH4AAA_20120101_0000_20M_FT8.png"));
    EXPECT_EQ(Find<QLabel>(*window, "CardCaption")->text(), "JA1AAA  2019-07-04  15M  CW");
    ASSERT_TRUE(previous->isEnabled());
    QTest::mouseClick(previous, Qt::LeftButton);
    EXPECT_EQ(Find<QLabel>(*window, "CardCaption")->text(), "OH4AAA  2012-01-01  20M  FT8");
    window->ShowGrid();

    // Under a search, a stored card that does not match is counted, not shown.
    QTest::keyClicks(search, "oh");
    WriteCard(Path(folder, "DL2BBB_20120101_0000_20M_FT8.png"), Qt::gray);
    window->CardStored(Path(folder, "DL2BBB_20120101_0000_20M_FT8.png"));
    EXPECT_EQ(CallsShown(grid), QStringList({"OH4AAA", "OH3AAA", "OH2AAA"}));
    EXPECT_EQ(Find<QLabel>(*window, "CardCount")->text(), "Cards: 3 of 9");
}
