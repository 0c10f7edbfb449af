// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the album of the cards (offscreen): 1,000 card JPEGs of real size, four a page with
// their captions and messages, written to a PDF, against decoding the same pictures plainly one
// after another in the same run; the longest the owner's thread went without its events while the
// album was made; and the peak memory of the program with the album made, against without.
// Each measurement runs in a process of its own (the program starts itself again with a mode), so
// that its peak memory and its one-time costs are its own; each runs twice, in turn, so that a
// machine that grows busier shows in both.
// Usage: bench_album [FOLDER [CARDS]]; the folder (build/bench/cards-1000) is made once and kept.
#include "app/cards/album.h"
#include "app/desktop/tarvelin_application.h"
#include "app/main_window/main_window.h"
#include "card_pictures.h"
#include "core/run/card_name.h"
#include "mode_runs.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tarvelin;
using namespace tarvelin::bench;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Cards = 1000;
constexpr int PerPage = 4;
// What the figures are held to.
constexpr double TimeBound = 1.5; // the album against decoding its pictures
constexpr double MemoryBoundMiB = 150;

// A figure of the process's memory from its status, in KiB: "VmHWM" its peak, "VmRSS" now.
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

// The peak so far; from here on VmHWM is that of what follows: Linux starts it again at what is
// resident now. (getrusage's peak would count what the parent held when it started this process.)
long ResetPeak() {
    const long peak = StatusKiB("VmHWM");
    std::ofstream("/proc/self/clear_refs") << "5";
    return peak;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A plain start of the program: its main window, shown, and its events for a moment.
std::unique_ptr<TFormMain> PlainStart() {
    auto form = std::make_unique<TFormMain>();
    form->FormCreate();
    form->show();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    return form;
}

// The folder's cards of that count, whatever else it holds.
std::vector<QString> Paths(const QString& folder, int count) {
    std::vector<QString> paths;
    for (const QString& name : CardNames(count)) {
        paths.push_back(QDir(folder).filePath(name));
    }
    return paths;
}

// The cards as the card window hands them over: what their names tell, a country and a message.
std::vector<TAlbumCard> AlbumCards(const std::vector<QString>& paths) {
    const char* const countries[] = {"Fed. Rep. of Germany", "England", "Japan",  "Italy",
                                     "United States",        "Brazil",  "Finland"};
    std::vector<TAlbumCard> cards;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto name = ReadCardName(QFileInfo(paths[i]).fileName().toStdString());
        TAlbumCard card;
        card.Path = paths[i];
        if (name) {
            card.Call = QString::fromStdString(name->Call);
            card.Date = QString::fromStdString(name->Date);
            card.Time = QString::fromStdString(name->Time);
            card.Band = QString::fromStdString(name->Band);
            card.Mode = QString::fromStdString(name->Mode);
        }
        card.Country = QString::fromLatin1(countries[i % std::size(countries)]);
        card.AG = i % 3 == 0;
        card.Message = QStringLiteral("Tnx for the nice QSO on %1, hope to meet you again on the "
                                      "bands. 73 and good DX from the shack!")
                           .arg(card.Band);
        cards.push_back(card);
    }
    return cards;
}

int PlainPeak() {
    const auto form = PlainStart();
    std::cout << "peak_kib " << StatusKiB("VmHWM") << "\n";
    return 0;
}

// The pictures decoded at their size, one after another, on the window's thread: what the album
// cannot do without.
int Decode(const QString& folder, int count) {
    const std::vector<QString> paths = Paths(folder, count);
    const auto form = PlainStart();
    const long before = StatusKiB("VmRSS");
    const long startPeak = ResetPeak();
    const auto start = Clock::now();
    long pixels = 0;
    for (const QString& path : paths) {
        const QImage image(path);
        if (image.isNull()) {
            std::cerr << "cannot decode " << path.toStdString() << "\n";
            return 1;
        }
        pixels += static_cast<long>(image.width()) * image.height();
    }
    std::cout << "ms " << Ms(Clock::now() - start) << "\n"
              << "pixels " << pixels << "\n"
              << "above_kib " << StatusKiB("VmHWM") - before << "\n"
              << "peak_kib " << std::max(startPeak, StatusKiB("VmHWM")) << "\n";
    return 0;
}

// The album written, while the window's thread keeps a 5 ms heartbeat: the longest gap between
// two beats is the longest the album kept the window from its events.
int Album(const QString& folder, int count, const QString& pdf) {
    const std::vector<TAlbumCard> cards = AlbumCards(Paths(folder, count));
    const auto form = PlainStart();
    TAlbumOptions options;
    options.PerPage = PerPage;
    options.Accounts = QStringLiteral("AG5R");
    options.Paper = QPageSize(QPageSize::A4);
    TAlbum album(cards, options);
    QEventLoop loop;
    bool whole = false;
    int progress = 0;
    QObject::connect(&album, &TAlbum::Progress, &loop, [&](int, int) { ++progress; });
    QObject::connect(&album, &TAlbum::Finished, &loop, [&] {
        whole = true;
        loop.quit();
    });
    QObject::connect(&album, &TAlbum::Failed, &loop, [&](const QString& reason) {
        std::cerr << reason.toStdString() << "\n";
        loop.quit();
    });
    QTimer beat;
    beat.setInterval(5);
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, Ms(now - last));
        last = now;
    });
    const long before = StatusKiB("VmRSS");
    const long startPeak = ResetPeak();
    const auto start = Clock::now();
    album.Write(pdf);
    const auto returned = Clock::now();
    last = returned;
    beat.start();
    loop.exec();
    const double ms = Ms(Clock::now() - start);
    if (!whole) {
        return 1;
    }
    std::cout << "ms " << ms << "\n"
              << "write_call_ms " << Ms(returned - start) << "\n"
              << "longest_gap_ms " << longest << "\n"
              << "progress " << progress << "\n"
              << "pages " << album.PageCount() << "\n"
              << "pdf_kib " << QFileInfo(pdf).size() / 1024 << "\n"
              << "above_kib " << StatusKiB("VmHWM") - before << "\n"
              << "peak_kib " << std::max(startPeak, StatusKiB("VmHWM")) << "\n";
    return 0;
}

int Measure(const QString& folder, int count) {
    const std::vector<QString> names = CardNames(count);
    if (!MakeFolder(folder, names)) {
        return 1;
    }
    double bytes = 0;
    for (const QString& name : names) {
        bytes += static_cast<double>(QFileInfo(QDir(folder).filePath(name)).size());
    }
    const QString pdf = QDir(folder).filePath(QStringLiteral("../album-%1.pdf").arg(count));
    // The first decode brings the files into the page cache for all that follow.
    const QString cards = QString::number(count);
    RunMode({"decode", folder, cards});
    std::vector<TFigures> decodes;
    std::vector<TFigures> albums;
    for (int round = 0; round < 2; ++round) {
        decodes.push_back(RunMode({"decode", folder, cards}));
        albums.push_back(RunMode({"album", folder, cards, pdf}));
    }
    const TFigures plain = RunMode({"plain-peak"});

    std::ifstream loadAverage("/proc/loadavg");
    double load = 0;
    loadAverage >> load;
    std::printf("album of %d cards, %dx%d JPEG, %.0f KiB on average, %d a page with captions and "
                "messages, A4 at 300 dpi; %d cores, load average %.2f at the end, offscreen\n",
                count, CardSize.width(), CardSize.height(), bytes / count / 1024, PerPage,
                QThread::idealThreadCount(), load);
    double albumMs = 0;
    double decodeMs = 0;
    for (int round = 0; round < 2; ++round) {
        const TFigures& d = decodes[static_cast<std::size_t>(round)];
        const TFigures& a = albums[static_cast<std::size_t>(round)];
        std::printf("round %d:\n", round + 1);
        Row("decoding the pictures plainly (QImage)", Fixed(d.at("ms"), 0, " ms"));
        Row("the album written (TAlbum::Write)", Fixed(a.at("ms"), 0, " ms") + " (" +
                                                     Fixed(a.at("pages"), 0) + " pages, " +
                                                     MiB(a.at("pdf_kib")) + ")");
        Row("album / decoding", Fixed(a.at("ms") / d.at("ms"), 2));
        Row("Write returned after", Fixed(a.at("write_call_ms"), 2, " ms"));
        Row("longest gap of the window's 5 ms heartbeat", Fixed(a.at("longest_gap_ms"), 1, " ms"));
        Row("progress reports", Fixed(a.at("progress"), 0));
        albumMs += a.at("ms");
        decodeMs += d.at("ms");
    }
    Row("both rounds, album / decoding", Fixed(albumMs / decodeMs, 2) + ", " +
                                             Bound(albumMs / decodeMs <= TimeBound) + " of " +
                                             Fixed(TimeBound, 1));
    std::printf("peak memory (VmHWM):\n");
    Row("main window only", MiB(plain.at("peak_kib")));
    double most = 0;
    for (int round = 0; round < 2; ++round) {
        const TFigures& d = decodes[static_cast<std::size_t>(round)];
        const TFigures& a = albums[static_cast<std::size_t>(round)];
        const std::string number = std::to_string(round + 1);
        Row(("round " + number + ", decoding").c_str(),
            MiB(d.at("peak_kib")) + " (+" + MiB(d.at("peak_kib") - plain.at("peak_kib")) +
                "; its own peak above what was resident: +" + MiB(d.at("above_kib")) + ")");
        Row(("round " + number + ", the album").c_str(),
            MiB(a.at("peak_kib")) + " (+" + MiB(a.at("peak_kib") - plain.at("peak_kib")) +
                "; its own peak above what was resident: +" + MiB(a.at("above_kib")) + ")");
        most = std::max({most, a.at("peak_kib") - plain.at("peak_kib"), a.at("above_kib")});
    }
    Row("the album, the most of these", "+" + MiB(most) + ", " +
                                            Bound(most / 1024 <= MemoryBoundMiB) + " of +" +
                                            Fixed(MemoryBoundMiB, 0, " MiB"));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTarvelinApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.value(0);
    if (mode == "plain-peak") {
        return PlainPeak();
    }
    if (mode == "decode") {
        return Decode(arguments.value(1), arguments.value(2).toInt());
    }
    if (mode == "album") {
        return Album(arguments.value(1), arguments.value(2).toInt(), arguments.value(3));
    }
    const QString built = QCoreApplication::applicationDirPath() + "/..";
    const int count = arguments.size() > 1 ? arguments.value(1).toInt() : Cards;
    const QString folder =
        arguments.isEmpty() ? built + QStringLiteral("/cards-%1").arg(count) : arguments.value(0);
    return Measure(QDir::cleanPath(folder), count);
}
