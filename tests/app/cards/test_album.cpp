// SPDX-License-Identifier: GPL-3.0-or-later
// The album of the cards: real card pictures in a temporary folder, albums written to real files
// and printed through a real QPrinter to PDF, and each PDF read back by Debian's poppler tools
// (pdfinfo, pdftotext, pdftoppm). Windows has no poppler tools, and its suites run under Wine:
// there the albums are made and each file checked to be a whole PDF by its first and last bytes,
// and the read-back is left to Linux.
#include "app/cards/album.h"
#include "card_files.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

enum class TEnd { None, Finished, Stopped, Failed };

struct TResult {
    TEnd End = TEnd::None;
    QString Reason;
    std::vector<int> Done; // the progress reported, in order
    int Total = -1;
};

// Runs the owner's event loop until the album says how it ended; onProgress sees each report.
TResult Await(TAlbum& album, const std::function<bool()>& start,
              const std::function<void(int done)>& onProgress = {}) {
    TResult result;
    QEventLoop loop;
    const auto end = [&](TEnd how, const QString& reason) {
        result.End = how;
        result.Reason = reason;
        loop.quit();
    };
    QObject::connect(&album, &TAlbum::Progress, &loop, [&](int done, int total) {
        result.Done.push_back(done);
        result.Total = total;
        if (onProgress) {
            onProgress(done);
        }
    });
    QObject::connect(&album, &TAlbum::Finished, &loop, [&] { end(TEnd::Finished, {}); });
    QObject::connect(&album, &TAlbum::Stopped, &loop, [&] { end(TEnd::Stopped, {}); });
    QObject::connect(&album, &TAlbum::Failed, &loop,
                     [&](const QString& reason) { end(TEnd::Failed, reason); });
    QTimer::singleShot(240000, &loop, &QEventLoop::quit);
    if (!start()) {
        ADD_FAILURE() << "the album did not begin";
        return result;
    }
    loop.exec();
    EXPECT_FALSE(album.IsRunning());
    return result;
}

// Card pictures of one colour each, written as JPEGs as eQSL serves them.
class TCardFolder {
  public:
    TAlbumCard Card(const QString& call, QColor colour, QSize size = {1000, 640}) {
        TAlbumCard card;
        card.Path =
            QString::fromStdString((folder_.Path() / (call.toStdString() + ".jpg")).string());
        WriteCard(card.Path, colour, size);
        card.Call = call;
        card.Date = QStringLiteral("20240101");
        card.Time = QStringLiteral("1200");
        card.Band = QStringLiteral("20M");
        card.Mode = QStringLiteral("FT8");
        return card;
    }
    QString Path(const char* name) const {
        return QString::fromStdString((folder_.Path() / name).string());
    }
    const fs::path& Folder() const { return folder_.Path(); }

  private:
    TTempDir folder_;
};

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A whole PDF begins with its version and ends with its end-of-file mark.
void ExpectWholePdf(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-1.")) << path.toStdString();
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF")) << path.toStdString();
}

#ifndef _WIN32

QString Tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString InfoLine(const QString& pdf, const QString& field) {
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                  QRegularExpression::MultilineOption);
    return line.match(Tool("pdfinfo", {pdf})).captured(1).trimmed();
}

int Pages(const QString& pdf) {
    return InfoLine(pdf, "Pages").toInt();
}

// The page's text as pdftotext lays it out, its blanks and line breaks each made one blank.
QString PageText(const QString& pdf, int page) {
    return Tool("pdftotext",
                {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"})
        .simplified();
}

// The pictures on a page as the PDF holds them: their pixels, and their pixels to an inch.
struct TEmbedded {
    QSize Pixels;
    int Ppi = 0;
};

std::vector<TEmbedded> Embedded(const QString& pdf, int page) {
    std::vector<TEmbedded> images;
    const QStringList lines =
        Tool("pdfimages", {"-list", "-f", QString::number(page), "-l", QString::number(page), pdf})
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(2)) { // under the heading and its rule
        const QStringList fields = line.simplified().split(' ');
        if (fields.size() >= 14) {
            images.push_back({{fields[3].toInt(), fields[4].toInt()}, fields[12].toInt()});
        }
    }
    return images;
}

// The page drawn at 50 dpi.
QImage Rendered(const QString& pdf, int page, const fs::path& folder) {
    const QString prefix = QString::fromStdString((folder / "rendered").string());
    Tool("pdftoppm", {"-r", "50", "-f", QString::number(page), "-l", QString::number(page), "-png",
                      "-singlefile", pdf, prefix});
    QImage image(prefix + ".png");
    QFile::remove(prefix + ".png");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Where a colour stands on a rendered page, and how many of the pixels inside are of it.
struct TFound {
    QRect Box;
    long Pixels = 0;
    double Filled() const {
        return Box.isEmpty() ? 0 : double(Pixels) / (Box.width() * Box.height());
    }
};

TFound Find(const QImage& page, QColor colour) {
    TFound found;
    int left = page.width();
    int top = page.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <=
                60) {
                ++found.Pixels;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right >= 0) {
        found.Box = QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return found;
}

#endif

const QColor Red(220, 30, 30);
const QColor Green(30, 170, 40);
const QColor Blue(30, 60, 220);
const QColor Orange(240, 150, 20);

} // namespace

// Which paper a file's album gets by the user's locale.
TEST(Album, PaperIsLetterWhereThatIsTheCustomElseA4) {
    const struct {
        const char* locale;
        QPageSize::PageSizeId paper;
    } cases[] = {
        {"en_US", QPageSize::Letter}, {"fr_CA", QPageSize::Letter}, {"es_MX", QPageSize::Letter},
        {"en_GB", QPageSize::A4},     {"de_DE", QPageSize::A4},     {"it_IT", QPageSize::A4},
        {"ja_JP", QPageSize::A4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlbumPaper(QLocale(QString::fromLatin1(c.locale))).id(), c.paper) << c.locale;
    }
}

// A title page, then the cards a few to a page on the paper asked for, every page numbered; and
// the file is a whole PDF on every system.
TEST(Album, HasATitlePageAndTheCardsAFewToAPage) {
    TCardFolder folder;
    std::vector<TAlbumCard> cards;
    for (int i = 0; i < 7; ++i) {
        cards.push_back(folder.Card(QStringLiteral("DL%1ABC").arg(i), Blue, {400, 256}));
    }
    const struct {
        int perPage;
        QPageSize::PageSizeId paper;
        int pages;
        const char* size; // as pdfinfo says it
    } cases[] = {
        {1, QPageSize::A4, 8, "595 x 842 pts (A4)"},
        {2, QPageSize::Letter, 5, "612 x 792 pts (letter)"},
        {4, QPageSize::A4, 3, "595 x 842 pts (A4)"},
        {6, QPageSize::Letter, 3, "612 x 792 pts (letter)"},
        // Another count is taken as the next one offered.
        {3, QPageSize::A4, 3, "595 x 842 pts (A4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perPage);
        TAlbumOptions options;
        options.PerPage = c.perPage;
        options.Paper = QPageSize(c.paper);
        TAlbum album(cards, options);
        EXPECT_EQ(album.PageCount(), c.pages);
        const QString pdf = folder.Path("album.pdf");
        const TResult result = Await(album, [&] { return album.Write(pdf); });
        ASSERT_EQ(result.End, TEnd::Finished) << result.Reason.toStdString();
        ExpectWholePdf(pdf);
#ifndef _WIN32
        EXPECT_EQ(Pages(pdf), c.pages);
        EXPECT_EQ(InfoLine(pdf, "Page size").toStdString(), c.size);
        for (int page = 1; page <= c.pages; ++page) {
            EXPECT_TRUE(PageText(pdf, page).contains(
                QStringLiteral("Page %1 of %2").arg(page).arg(c.pages)))
                << "page " << page;
        }
#endif
    }
}

// Each card's caption on its page, in the album's order: as the window gave them, the newest
// first, or by country and then by date; the station's message with it when asked for. The
// title page tells whose cards they are, their span and their counts. A card whose file holds no
// picture keeps its place and its caption, with the reason in place of the picture.
TEST(Album, CaptionsStandOnTheirPagesInTheAlbumsOrder) {
    TCardFolder folder;
    const auto card = [&](const char* call, const char* date, const char* time, const char* band,
                          const char* mode, const char* country, bool ag, const char* message) {
        TAlbumCard made = folder.Card(QString::fromLatin1(call), Green, {500, 320});
        made.Date = QString::fromLatin1(date);
        made.Time = QString::fromLatin1(time);
        made.Band = QString::fromLatin1(band);
        made.Mode = QString::fromLatin1(mode);
        made.Country = QString::fromLatin1(country);
        made.AG = ag;
        made.Message = QString::fromLatin1(message);
        return made;
    };
    // As the card window lists them: the newest contact first.
    std::vector<TAlbumCard> cards = {
        card("JA1XYZ", "20240506", "1230", "20M", "FT8", "Japan", true,
             "Arigato for the\nFT8 contact"),
        card("DL2ABC", "20230101", "0815", "40M", "CW", "Fed. Rep. of Germany", false,
             "Vy 73 from Bavaria"),
        card("G4DEF", "20220303", "2359", "80M", "SSB", "England", true, ""),
        card("DL9ZZZ", "20210715", "1000", "15M", "RTTY", "Fed. Rep. of Germany", false, "Hallo"),
        card("VK3QQ", "20190304", "0001", "10M", "FM", "", false, "Greetings from nowhere known"),
    };
    // The last card's file holds text instead of its picture.
    std::ofstream(cards.back().Path.toStdString(), std::ios::trunc) << "not a picture";

    const struct {
        TAlbumOptions::TOrder order;
        bool messages;
        std::vector<std::vector<const char*>> pages; // the calls of each page after the title
    } cases[] = {
        {TAlbumOptions::AsGiven, true, {{"JA1XYZ", "DL2ABC"}, {"G4DEF", "DL9ZZZ"}, {"VK3QQ"}}},
        {TAlbumOptions::ByCountry, false, {{"G4DEF", "DL9ZZZ"}, {"DL2ABC", "JA1XYZ"}, {"VK3QQ"}}},
    };
    [[maybe_unused]] const char* calls[] = {"JA1XYZ", "DL2ABC", "G4DEF", "DL9ZZZ", "VK3QQ"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order == TAlbumOptions::AsGiven ? "as given" : "by country");
        TAlbumOptions options;
        options.Order = c.order;
        options.PerPage = 2;
        options.Messages = c.messages;
        options.Accounts = QStringLiteral("AG5R, AG5R/P");
        TAlbum album(cards, options);
        const QString pdf = folder.Path("album.pdf");
        const TResult result = Await(album, [&] { return album.Write(pdf); });
        ASSERT_EQ(result.End, TEnd::Finished) << result.Reason.toStdString();
        EXPECT_EQ(result.Done, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(result.Total, 5);
        ExpectWholePdf(pdf);
#ifndef _WIN32
        ASSERT_EQ(Pages(pdf), 4);
        const QString title = PageText(pdf, 1);
        for (const char* line :
             {"eQSL cards", "AG5R, AG5R/P", "Contacts from 2019-03-04 to 2024-05-06",
              "Cards: 5, AG cards: 2, countries: 3", "Page 1 of 4"}) {
            EXPECT_TRUE(title.contains(QString::fromLatin1(line)))
                << line << " in " << title.toStdString();
        }
        for (std::size_t page = 0; page < c.pages.size(); ++page) {
            const QString text = PageText(pdf, static_cast<int>(page) + 2);
            qsizetype at = -1;
            for (const char* call : calls) {
                const bool here = std::find(c.pages[page].begin(), c.pages[page].end(),
                                            std::string_view(call)) != c.pages[page].end();
                EXPECT_EQ(text.contains(QString::fromLatin1(call)), here)
                    << call << " on page " << page + 2 << ": " << text.toStdString();
            }
            for (const char* call : c.pages[page]) {
                const qsizetype found = text.indexOf(QString::fromLatin1(call));
                EXPECT_GT(found, at) << call << " out of order on page " << page + 2;
                at = found;
            }
        }
        // One caption whole, wherever its page is.
        const int japan = c.order == TAlbumOptions::AsGiven ? 2 : 3;
        const QString page = PageText(pdf, japan);
        EXPECT_TRUE(page.contains("JA1XYZ AG")) << page.toStdString();
        EXPECT_TRUE(page.contains("2024-05-06 12:30 20M FT8")) << page.toStdString();
        EXPECT_TRUE(page.contains("Japan")) << page.toStdString();
        EXPECT_EQ(page.contains("Arigato for the FT8 contact"), c.messages) << page.toStdString();
        const QString germany = PageText(pdf, c.order == TAlbumOptions::AsGiven ? 2 : 3);
        EXPECT_EQ(germany.contains("Vy 73 from Bavaria"), c.messages) << germany.toStdString();
        const QString last = PageText(pdf, 4);
        EXPECT_TRUE(
            last.contains("This card could not be read: it holds no JPEG, PNG or GIF picture"))
            << last.toStdString();
        EXPECT_TRUE(last.contains("2019-03-04 00:01 10M FM")) << last.toStdString();
#endif
    }
}

#ifndef _WIN32
// On a page drawn back from the PDF: each card where its place on the page is, its proportions
// kept, never larger than its own pixels at 300 dpi (a small card stays small, a card of real
// size is not blown up to the page), and a card larger than its box scaled down into it, its
// picture in the file no finer than the print shows.
TEST(Album, CardsKeepTheirShapeAndNeverGrowPastTheirPixels) {
    TCardFolder folder;
    const double at50 = 50.0 / 300; // a card's pixels at 300 dpi, in pixels at 50 dpi
    const struct {
        const char* name;
        QSize size;
        int perPage;
        bool fitsItsBox; // drawn at its pixels; else scaled down to its box
    } cases[] = {
        {"a small card", {150, 96}, 1, true},
        {"a card of real size", {1000, 640}, 1, true},
        {"a card of real size, four a page", {1000, 640}, 4, true},
        {"a wide card, wider than the page", {3000, 1000}, 1, false},
        {"a tall card, taller than its box", {900, 1800}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TAlbumOptions options;
        options.PerPage = c.perPage;
        options.Paper = QPageSize(QPageSize::A4);
        const QColor colours[] = {Red, Green, Blue, Orange};
        std::vector<TAlbumCard> cards;
        for (int i = 0; i < std::min(c.perPage, 4); ++i) {
            cards.push_back(folder.Card(QStringLiteral("K%1").arg(i), colours[i], c.size));
        }
        TAlbum album(cards, options);
        const QString pdf = folder.Path("album.pdf");
        ASSERT_EQ(Await(album, [&] { return album.Write(pdf); }).End, TEnd::Finished);
        // Each picture goes into the file at 300 dpi: the card's own pixels when they fit, else
        // as many as the print shows.
        const std::vector<TEmbedded> embedded = Embedded(pdf, 2);
        ASSERT_EQ(embedded.size(), cards.size());
        for (const TEmbedded& image : embedded) {
            EXPECT_EQ(image.Ppi, 300);
            EXPECT_EQ(image.Pixels.width() == c.size.width(), c.fitsItsBox);
        }
        const QImage page = Rendered(pdf, 2, folder.Folder());
        ASSERT_FALSE(page.isNull());
        for (std::size_t i = 0; i < cards.size(); ++i) {
            SCOPED_TRACE(i);
            const TFound found = Find(page, colours[i]);
            ASSERT_FALSE(found.Box.isEmpty());
            EXPECT_GT(found.Filled(), 0.9) << "one solid card";
            const double shape = double(c.size.width()) / c.size.height();
            EXPECT_NEAR(double(found.Box.width()) / found.Box.height(), shape, shape * 0.04);
            if (c.fitsItsBox) {
                EXPECT_NEAR(found.Box.width(), c.size.width() * at50, 1.5);
                EXPECT_NEAR(found.Box.height(), c.size.height() * at50, 1.5);
            } else {
                // Smaller than its pixels, yet filling much of its share of the page.
                EXPECT_LT(found.Box.width(), c.size.width() * at50);
                EXPECT_GT(std::max(double(found.Box.width()) / page.width(),
                                   double(found.Box.height()) * c.perPage / page.height()),
                          0.5);
            }
            if (cards.size() == 4) {
                // The first two on top, the first of each row on the left.
                const QPoint centre = found.Box.center();
                EXPECT_EQ(centre.x() < page.width() / 2, i % 2 == 0);
                EXPECT_EQ(centre.y() < page.height() / 2, i < 2);
            }
        }
    }
}
#endif

// Stopped between two cards, the album leaves nothing of itself: the chosen name still holds
// what it held, and no file beside it stays behind. The window's thread heard of each card
// meanwhile, so the album held it at no time.
TEST(Album, StoppedItLeavesWhatWasThere) {
    TCardFolder cards;
    TTempDir albums;
    std::vector<TAlbumCard> list;
    for (int i = 0; i < 40; ++i) {
        list.push_back(cards.Card(QStringLiteral("W%1XX").arg(i), Orange));
    }
    const fs::path chosen = albums.Path() / "album.pdf";
    albums.Write("album.pdf", "the album of last year");
    TAlbum album(list, {});
    const TResult result = Await(
        album, [&] { return album.Write(QString::fromStdString(chosen.string())); },
        [&](int done) {
            if (done == 2) {
                album.Stop();
            }
        });
    EXPECT_EQ(result.End, TEnd::Stopped);
    ASSERT_FALSE(result.Done.empty());
    EXPECT_LT(result.Done.back(), 40);
    EXPECT_EQ(ReadWholeFile(chosen), "the album of last year");
    EXPECT_EQ(Listing(albums.Path()), std::vector<std::string>{"album.pdf"});
    // It may be made again, whole this time.
    EXPECT_EQ(
        Await(album, [&] { return album.Write(QString::fromStdString(chosen.string())); }).End,
        TEnd::Finished);
    ExpectWholePdf(QString::fromStdString(chosen.string()));
    EXPECT_EQ(Listing(albums.Path()), std::vector<std::string>{"album.pdf"});
}

#ifndef _WIN32
namespace {

// Root writes in any folder whatever its permissions say: the case runs as nobody then, as a user
// would.
class TAsUser {
  public:
    TAsUser() : root_(geteuid() == 0) {
        if (root_) {
            EXPECT_EQ(seteuid(65534), 0);
        }
    }
    ~TAsUser() {
        if (root_) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    TAsUser(const TAsUser&) = delete;
    TAsUser& operator=(const TAsUser&) = delete;

  private:
    bool root_;
};

// A disk that fills up while the album is written: writes past this size fail as on a full one.
class TFullAfter {
  public:
    explicit TFullAfter(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~TFullAfter() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    TFullAfter(const TFullAfter&) = delete;
    TFullAfter& operator=(const TFullAfter&) = delete;

  private:
    rlimit old_{};
    void (*signal_)(int) = nullptr;
};

} // namespace
#endif

// Where the album cannot be written, it says why, with the file's name; what the chosen name
// held stays, and nothing is left beside it.
TEST(Album, WhereItCannotBeWrittenItSaysWhy) {
    TCardFolder cards;
    std::vector<TAlbumCard> list;
    for (int i = 0; i < 12; ++i) {
        list.push_back(cards.Card(QStringLiteral("F%1AIL").arg(i), Red));
    }
    TTempDir albums;
    const struct {
        const char* name;
        const char* folder;
        const char* before; // what the chosen name holds before; nothing when null
        bool user;          // written as a user, not as root
        long fullAfter;     // the disk fills up after this many bytes; none when 0
        bool taken;         // another program puts a folder under the chosen name meanwhile
        int why;            // the system's error, as Linux numbers it
    } cases[] = {
        {"a folder that is a file", "plain.txt", nullptr, false, 0, false, ENOTDIR},
        {"the chosen name taken meanwhile", "taken", nullptr, false, 0, true, EISDIR},
#ifndef _WIN32
        {"a folder without write permission", "locked", "the old album", true, 0, false, EACCES},
        {"a disk that fills up midway", "full", "the old album", false, 48 * 1024, false, EFBIG},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = albums.Path() / c.folder;
        if (std::string_view(c.folder) == "plain.txt") {
            albums.Write(c.folder, "a file, not a folder");
        } else {
            fs::create_directory(folder);
        }
        if (c.before) {
            std::ofstream(folder / "album.pdf") << c.before;
        }
        if (c.user) {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        }
        const QString chosen = QString::fromStdString((folder / "album.pdf").string());
        TAlbum album(list, {});
        TResult result;
        {
#ifndef _WIN32
            std::optional<TAsUser> user;
            std::optional<TFullAfter> full;
            if (c.user) {
                user.emplace();
            }
            if (c.fullAfter > 0) {
                full.emplace(static_cast<rlim_t>(c.fullAfter));
            }
#endif
            result = Await(
                album, [&] { return album.Write(chosen); },
                [&](int done) {
                    if (c.taken && done == 1) {
                        fs::create_directory(folder / "album.pdf");
                        std::ofstream(folder / "album.pdf" / "theirs.txt") << "theirs";
                    }
                });
        }
        EXPECT_EQ(result.End, TEnd::Failed);
        const QString told = QStringLiteral("The album %1 could not be written: ").arg(chosen);
#ifdef _WIN32
        // In Windows' words, which Wine has of its own.
        EXPECT_TRUE(result.Reason.startsWith(told)) << result.Reason.toStdString();
        EXPECT_GT(result.Reason.size(), told.size() + 3) << result.Reason.toStdString();
#else
        EXPECT_EQ(result.Reason.toStdString(),
                  (told + QString::fromLocal8Bit(std::strerror(c.why))).toStdString());
#endif
        if (c.before) {
            EXPECT_TRUE(ReadWholeFile(folder / "album.pdf") == c.before) << "the old album stays";
            EXPECT_EQ(Listing(folder), std::vector<std::string>{"album.pdf"});
        }
        if (c.taken) {
            EXPECT_EQ(ReadWholeFile(folder / "album.pdf" / "theirs.txt"), "theirs");
            EXPECT_EQ(Listing(folder), std::vector<std::string>{"album.pdf"});
        }
        if (c.fullAfter > 0) {
            // It gave up when the disk was full, not at the last card.
            ASSERT_FALSE(result.Done.empty());
            EXPECT_LT(result.Done.back(), static_cast<int>(list.size()));
        }
        if (c.user) {
            fs::permissions(folder, fs::perms::owner_all);
        }
    }
}

// The printer gets the pages the file gets: here a QPrinter printing to a PDF file, the print
// path the system's print dialog leads to, page for page the same as the album's file.
TEST(Album, PrintedItGivesTheFilesPages) {
    TCardFolder folder;
    std::vector<TAlbumCard> cards;
    const QColor colours[] = {Red, Green, Blue, Orange, Red};
    for (int i = 0; i < 5; ++i) {
        TAlbumCard card = folder.Card(QStringLiteral("PR%1NT").arg(i), colours[i], {1000, 640});
        card.Message = QStringLiteral("Printed on paper, card %1").arg(i);
        card.Country = QStringLiteral("Finland");
        cards.push_back(card);
    }
    TAlbumOptions options;
    options.PerPage = 4;
    options.Paper = QPageSize(QPageSize::A4);
    options.Accounts = QStringLiteral("OH2PR");
    TAlbum album(cards, options);
    const QString written = folder.Path("written.pdf");
    ASSERT_EQ(Await(album, [&] { return album.Write(written); }).End, TEnd::Finished);

    const QString printed = folder.Path("printed.pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(printed);
    printer->setPageSize(QPageSize(QPageSize::A4));
    const TResult result = Await(album, [&] { return album.Print(std::move(printer)); });
    ASSERT_EQ(result.End, TEnd::Finished) << result.Reason.toStdString();
    EXPECT_EQ(result.Done.size(), 5u);
    ExpectWholePdf(printed);
#ifndef _WIN32
    ASSERT_EQ(Pages(printed), 3);
    EXPECT_EQ(InfoLine(printed, "Page size").toStdString(),
              InfoLine(written, "Page size").toStdString());
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(PageText(printed, page).toStdString(), PageText(written, page).toStdString());
        const QImage fromFile = Rendered(written, page, folder.Folder());
        const QImage fromPrinter = Rendered(printed, page, folder.Folder());
        ASSERT_EQ(fromFile.size(), fromPrinter.size());
        long differing = 0;
        for (int y = 0; y < fromFile.height(); ++y) {
            for (int x = 0; x < fromFile.width(); ++x) {
                const QColor a = fromFile.pixelColor(x, y);
                const QColor b = fromPrinter.pixelColor(x, y);
                differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                 std::abs(a.blue() - b.blue()) >
                             60;
            }
        }
        // The text is laid out at the printer's resolution, and its letters fall a pixel apart
        // here and there; a card or a caption out of place would differ by several percent.
        EXPECT_LT(double(differing) / (fromFile.width() * fromFile.height()), 0.02);
    }
    EXPECT_TRUE(PageText(printed, 2).contains("Printed on paper, card 3"));
#endif
}
