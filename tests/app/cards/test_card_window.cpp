// SPDX-License-Identifier: GPL-3.0-or-later
// The card window over a real folder of cards: order, labels, search, thumbnails made from the
// files, a file that is no picture, and a card shown large; hostile files in the folder.
#include "app/cards/card_window.h"
#include "app/cards/thumbnails.h"
#include "card_files.h"
#include "scripted_dialogs.h"
#include "shown_texts.h"
#include "temp_dir.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tarvelin::testing;

using namespace tarvelin;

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
        // Without a country file: the cards as their names alone tell.
        window = std::make_unique<TCardWindow>(QString::fromStdString(folder.Path().string()),
                                               ReadCardImage, TCountryData{});
        window->resize(900, 640);
        grid = Find<QListView>(*window, "CardGrid");
        search = Find<QLineEdit>(*window, "CardSearch");
        QObject::connect(window.get(), &TCardWindow::ThumbnailsSettled, [this] { ++settled; });
    }
    void TearDown() override { shownTexts.ExpectAllInTemplate(dialogs); }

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
    TShownTextsWatch shownTexts;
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

TEST_F(CardWindowTest, ACardLargeWithPreviousNextAndOpen) {
    window->show();
    auto* pages = window->findChild<QStackedWidget*>("CardPages");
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

// By keyboard alone: Tab goes round the search box, its choices, what is done with the cards, the
// grid and the tabs, and round
// the large card's buttons, the card and the tabs; Alt and a button's letter presses it.
TEST_F(CardWindowTest, TabReachesEveryControlAndAltWithALetterPressesAButton) {
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto walk = [](const QStringList& order) {
        QStringList reached = {QApplication::focusWidget()->objectName()};
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(reached.join(' ').toStdString(),
                  (order + QStringList{order.front()}).join(' ').toStdString());
    };
    search->setFocus();
    walk({"CardSearch", "AGOnly", "LastNight", "AlbumButton", "PrintButton", "SlideshowButton",
          "CardGrid", "CardTabBar"});

    ASSERT_TRUE(window->ShowLarge(1));
    QList<QKeySequence> letters;
    for (const char* name :
         {"BackToCardsButton", "PreviousCardButton", "NextCardButton", "OpenCardButton"}) {
        const QKeySequence letter =
            QKeySequence::mnemonic(Find<QPushButton>(*window, name)->text());
        EXPECT_FALSE(letter.isEmpty() || letters.contains(letter)) << name;
        letters << letter;
    }
    Find<QPushButton>(*window, "BackToCardsButton")->setFocus();
    walk({"BackToCardsButton", "PreviousCardButton", "NextCardButton", "OpenCardButton",
          "CardPicture", "CardTabBar"});

    // A button pressed by its letter is shown pressed for a moment first.
    const auto press = [this](const char* name) {
        auto* button = Find<QPushButton>(*window, name);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        const QKeySequence letter = QKeySequence::mnemonic(button->text());
        if (letter.isEmpty()) {
            return false;
        }
        QTest::keyClick(QApplication::focusWidget(), letter[0].key(),
                        letter[0].keyboardModifiers());
        return clicked.wait(5000);
    };
    auto* caption = Find<QLabel>(*window, "CardCaption");
    EXPECT_TRUE(press("NextCardButton"));
    EXPECT_EQ(caption->text(), "EA1XYZ  2023-01-01  40M  SSB");
    EXPECT_TRUE(press("PreviousCardButton"));
    EXPECT_EQ(caption->text(), "DL1ABC  2024-03-15  20M  FT8");
    EXPECT_TRUE(press("OpenCardButton"));
    EXPECT_EQ(dialogs.OpenedOnDesktop, QStringList({QDir::fromNativeSeparators(
                                           Path(folder, "DL1ABC_20240315_1200_20M_FT8.png"))}));
    EXPECT_TRUE(press("BackToCardsButton"));
    EXPECT_EQ(window->findChild<QStackedWidget*>("CardPages")->currentIndex(), 0);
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

// The cards of the account chosen in the main window, or of every saved account at once; a card
// a run stores in any of the folders shown comes on top.
TEST_F(CardWindowTest, AllAccountsShowsTheCardsOfEverySavedAccount) {
    auto* all = Find<QCheckBox>(*window, "AllAccounts");
    const QString mine = QString::fromStdString(folder.Path().string());
    window->SetAccountFolders({mine});
    window->show();
    EXPECT_FALSE(all->isVisible()); // one account: nothing to put together
    TTempDir other;
    WriteCard(Path(other, "F1AAA_20250101_0000_20M_FT8.png"), Qt::cyan);
    const QString theirs = QString::fromStdString(other.Path().string());
    // One folder written two ways is shown once.
    window->SetAccountFolders({mine, theirs, mine + "/"});
    ASSERT_TRUE(all->isVisible());
    EXPECT_EQ(Find<QLabel>(*window, "CardCount")->text(), "Cards: 5");
    all->click();
    EXPECT_EQ(CallsShown(grid),
              QStringList({"F1AAA", "K1-P", "DL1ABC", "EA1XYZ", "W1AW", "JA1AAA"}));
    EXPECT_EQ(window->Folder(), mine);
    WriteCard(Path(other, "F2BBB_20100101_0000_20M_FT8.png"), Qt::magenta);
    window->CardStored(Path(other, "F2BBB_20100101_0000_20M_FT8.png"));
    EXPECT_EQ(CallsShown(grid).front(), "F2BBB");
    EXPECT_EQ(Find<QLabel>(*window, "CardCount")->text(), "Cards: 7");
    // Another account chosen: its cards alone, until all are asked for again.
    all->click();
    window->ShowFolder(theirs);
    EXPECT_EQ(CallsShown(grid), QStringList({"F1AAA", "F2BBB"}));
}

#ifndef _WIN32
namespace {

std::uint32_t Crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
        }
    }
    return ~crc;
}

void PutBigEndian(QByteArray& bytes, qsizetype at, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i, value >>= 8) {
        bytes[at + i] = static_cast<char>(value & 0xFF);
    }
}

QByteArray Encoded(const char* format, bool progressive) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format;
    return buffer.data();
}

// A small progressive JPEG whose frame header says 30000 x 30000: a decoder sets up its whole
// coefficient buffer for that size before it decodes anything, even at a fraction of the size.
QByteArray HugeJpeg() {
    QByteArray jpeg = Encoded("jpeg", true);
    const qsizetype frame = jpeg.indexOf("\xFF\xC2");
    EXPECT_GT(frame, 0) << "no progressive frame header";
    PutBigEndian(jpeg, frame + 5, 30000, 2);
    PutBigEndian(jpeg, frame + 7, 30000, 2);
    return jpeg;
}

// A PNG that says the same, with its header's checksum right, as a made file's would be.
QByteArray HugePng() {
    QByteArray png = Encoded("png", false);
    PutBigEndian(png, 16, 30000, 4);
    PutBigEndian(png, 20, 30000, 4);
    PutBigEndian(png, 29, Crc32(png.mid(12, 17)), 4);
    return png;
}

// A whole GIF of one pixel on a screen of 30000 x 30000.
QByteArray HugeGif() {
    return QByteArray::fromStdString(
        "GIF89a" +
        Bytes({0x30, 0x75, 0x30, 0x75, 0x80, 0, 0, 0, 0,    0,    255,  255,  255,  0x2C, 0,
               0,    0,    0,    1,    0,    1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B}));
}

// The most memory this process has held at once.
long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Each picture is small; its header declares 900 megapixels. Neither its thumbnail nor the card
// large is decoded: the window says why, soon, with little memory.
TEST_F(CardWindowTest, PicturesDeclaringHugeSizesAreRefusedSoonAndCheaply) {
    const struct {
        const char* name;
        QByteArray bytes;
    } huge[] = {
        {"ZZ1JPG_20300101_0000_20M_FT8.jpg", HugeJpeg()},
        {"ZZ2PNG_20300101_0000_20M_FT8.png", HugePng()},
        {"ZZ3GIF_20300101_0000_20M_FT8.jpg", HugeGif()}, // the name does not tell the format,
    };
    for (const auto& card : huge) {
        ASSERT_LT(card.bytes.size(), 1024) << card.name;
        folder.Write(card.name, card.bytes.toStdString());
    }
    window->ShowFolder(window->Folder());
    auto* thumbnails = window->findChild<TThumbnails*>();
    auto* picture = Find<QWidget>(*window, "CardPicture");
    const long before = PeakKiB();
    QElapsedTimer timer;
    timer.start();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(std::begin(huge), std::end(huge), [&](const auto& card) {
                return thumbnails->IsBroken(Path(folder, card.name));
            });
        },
        2000));
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(window->ShowLarge(row));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return picture->accessibleDescription() ==
                       "This card could not be read: its picture is 30000 x 30000 pixels, far "
                       "more than any card";
            },
            2000))
            << row << ": " << picture->accessibleDescription().toStdString();
    }
    // Decoding them would take far longer, and the memory is the real guard.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_LT(PeakKiB() - before, 100 * 1024) << "KiB more at the peak";
}

// A folder may hold links to what is no file: a FIFO whose open waits for a writer, a device that
// never ends. They are no cards; a link to a card is one. A card that turns into a FIFO after
// the folder was read is refused when it is opened, without waiting for a writer.
TEST(CardWindow, OnlyRegularFilesAreCardsAndNoneIsWaitedOn) {
    TTempDir folder;
    TTempDir elsewhere;
    const std::filesystem::path fifo = elsewhere.Path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteCard(Path(folder, "DL1ABC_20240315_1200_20M_FT8.png"), Qt::red);
    WriteCard(Path(folder, "EA1XYZ_20230101_0800_40M_SSB.png"), Qt::green);
    WriteCard(Path(elsewhere, "card.png"), Qt::blue);
    std::filesystem::create_symlink(fifo, folder.Path() / "FIFO_20250101_0000_20M_FT8.jpg");
    std::filesystem::create_symlink("/dev/zero", folder.Path() / "ZERO_20250101_0000_20M_FT8.jpg");
    std::filesystem::create_symlink(elsewhere.Path() / "card.png",
                                    folder.Path() / "K1LNK_20220101_0000_20M_FT8.png");

    auto window = std::make_unique<TCardWindow>(Native(folder.Path()));
    window->resize(900, 640);
    auto* grid = window->findChild<QListView*>("CardGrid");
    EXPECT_EQ(CallsShown(grid), QStringList({"DL1ABC", "EA1XYZ", "K1LNK"}));

    // The newest card becomes a FIFO between the listing and the reading.
    const std::filesystem::path swapped = folder.Path() / "DL1ABC_20240315_1200_20M_FT8.png";
    std::filesystem::remove(swapped);
    ASSERT_EQ(mkfifo(swapped.c_str(), 0600), 0);
    auto* thumbnails = window->findChild<TThumbnails*>();
    auto* picture = window->findChild<QWidget*>("CardPicture");
    window->show();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return thumbnails->IsBroken(Native(swapped)) && thumbnails->Idle(); }, 2000));
    ASSERT_TRUE(window->ShowLarge(0));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return picture->accessibleDescription() ==
                   "This card could not be read: it is not a regular file";
        },
        2000))
        << picture->accessibleDescription().toStdString();

    QElapsedTimer timer;
    timer.start();
    window->close();
    window.reset();
    // A hang would hold it for ever; a loaded machine may take a few seconds.
    EXPECT_LT(timer.elapsed(), 5000);
}

// A read that never returns (a stalled network share; here a FIFO opened by name, which waits
// for a writer) does not hold the window: it closes at once, and the read that ends afterwards
// finds nobody to give its picture to.
TEST(CardWindow, ClosesAtOnceWhileReadsHang) {
    TTempDir folder;
    TTempDir elsewhere;
    const std::string fifo = (elsewhere.Path() / "stalled").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteCard(Path(folder, "DL1ABC_20240315_1200_20M_FT8.png"), Qt::red);
    struct TReads {
        std::atomic<int> begun{0};
        std::atomic<int> ended{0};
    };
    const auto reads = std::make_shared<TReads>();
    const auto hanging = [reads, fifo](const QString&, QSize) {
        ++reads->begun;
        QFile stalled(QString::fromStdString(fifo));
        stalled.open(QIODevice::ReadOnly);
        stalled.readAll();
        ++reads->ended;
        return TCardImage{};
    };

    auto window = std::make_unique<TCardWindow>(Native(folder.Path()), hanging);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->begun == 1; }, 5000)); // its thumbnail
    ASSERT_TRUE(window->ShowLarge(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->begun == 2; }, 5000)); // the card large
    QElapsedTimer timer;
    timer.start();
    window->close();
    window.reset();
    // A hang would hold it for ever; a loaded machine may take a few seconds.
    EXPECT_LT(timer.elapsed(), 5000);

    // A writer that comes and goes lets the reads waiting in their open go; one not yet there
    // meets the next.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
                close(writer);
            }
            return reads->ended == 2;
        },
        5000));
}
#endif
