// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the card window over a folder of thousands of real-sized card JPEGs (offscreen):
//  1. the first screen: from constructing the window until its thumbnails are painted, against
//     decoding the same cards at full size and scaling them on the window's thread, one by one;
//  2. scrolling from top to bottom, a wheel notch and half a page per frame: the longest time the
//     window's thread did not come back to its event loop, and how many thumbnails were made;
//  3. the peak memory of the program with the card window open and scrolled, against without.
// Then the same window at the size of a long life on the air, 50,000 cards with the account's
// collection of their records:
//  4. the awards counted over the joined cards, against reading the collection plainly;
//  5. the first screen and the time until the records are joined, against the same pictures in a
//     folder without the collection, which is the window as it was before it read records;
//  6. the peak memory with the records joined and the awards tab counted, against that folder.
// Each measurement runs in a process of its own (the program starts itself again with a mode), so
// that its peak memory and its one-time costs are its own.
// Usage: bench_card_window [FOLDER [CARDS]] for both tables (the long life's in
// build/bench/cards-50000), or bench_card_window life [FOLDER [CARDS]] for the long life's alone.
// The folders are made once and kept.
#include "app/cards/awards_view.h"
#include "app/cards/card_list.h"
#include "app/cards/card_window.h"
#include "app/cards/country_data.h"
#include "app/cards/thumbnails.h"
#include "app/desktop/tarvelin_application.h"
#include "app/main_window/main_window.h"
#include "card_pictures.h"
#include "core/awards/confirmations.h"
#include "core/inbox/inbox_reader.h"
#include "core/platform/file_store.h"
#include "core/run/card_name.h"
#include "core/run/folder_records.h"
#include "core/run/inbox_collection.h"
#include "mode_runs.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarvelin;
using namespace tarvelin::bench;

namespace {

using Clock = std::chrono::steady_clock;

constexpr QSize WindowSize(1000, 700);
// What the window shows a card at; the plain way scales to the same.
constexpr QSize ThumbnailSize(176, 113);
constexpr int FirstScreenRepeats = 7;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The calling thread's time on a core and its time waiting for one, from the scheduler, and the
// page faults it waited for a disk on.
struct TThreadTimes {
    double RunningMs = 0;
    double WaitingMs = 0;
    long DiskFaults = 0;
};

TThreadTimes ThreadTimes() {
    std::ifstream stat("/proc/thread-self/schedstat");
    double running = 0;
    double waiting = 0;
    stat >> running >> waiting;
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {running / 1e6, waiting / 1e6, usage.ru_majflt};
}

// Clock ticks the whole machine was busy, and those of this process.
std::pair<double, double> BusyTicks() {
    std::ifstream machine("/proc/stat");
    std::string cpu;
    double total = 0;
    double idle = 0;
    machine >> cpu;
    for (int field = 0; field < 8; ++field) {
        double ticks = 0;
        machine >> ticks;
        total += ticks;
        idle += field == 3 || field == 4 ? ticks : 0;
    }
    std::ifstream self("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double own = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        own += i >= 14 ? std::stod(field) : 0;
    }
    return {total - idle, own};
}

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

long PeakKiB() {
    return StatusKiB("VmHWM");
}

// ---- Measurements, each in a process of its own ----

// The cards the grid shows, whole or cut by its edges.
struct TInView {
    std::vector<QModelIndex> Items;
    int Columns = 0;
    int Rows = 0;
};

TInView InView(const QListView& grid) {
    TInView view;
    std::set<int> xs;
    std::set<int> ys;
    const QRect shown = grid.viewport()->rect();
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        const QModelIndex index = grid.model()->index(row, 0);
        const QRect cell = grid.visualRect(index);
        if (cell.intersects(shown)) {
            view.Items.push_back(index);
            xs.insert(cell.x());
            ys.insert(cell.y());
        } else if (!view.Items.empty() && cell.top() > shown.bottom()) {
            break;
        }
    }
    view.Columns = static_cast<int>(xs.size());
    view.Rows = static_cast<int>(ys.size());
    return view;
}

// Paints the grid as it stands and tells whether every card in view shows a picture rather than
// the grey frame of one being made.
bool ShowsAllThumbnails(const QListView& grid) {
    const QImage shot = grid.viewport()->grab().toImage();
    const QColor frame = grid.palette().midlight().color();
    for (const QModelIndex& index : InView(grid).Items) {
        const QRect cell = grid.visualRect(index);
        const QPoint centre = QRect(cell.topLeft() + QPoint(6, 6), ThumbnailSize).center();
        bool drawn = false;
        bool seen = false;
        for (const QPoint offset :
             {QPoint(0, 0), QPoint(-40, -25), QPoint(40, 25), QPoint(50, -30)}) {
            const QPoint at = centre + offset;
            if (shot.rect().contains(at)) {
                seen = true;
                drawn = drawn || shot.pixelColor(at) != frame;
            }
        }
        if (seen && !drawn) {
            return false;
        }
    }
    return true;
}

QListView& Grid(const TCardWindow& window) {
    return *window.findChild<QListView*>(QStringLiteral("CardGrid"));
}

// Runs the event loop until the window's thumbnails settle with every card in view painted.
bool UntilFirstScreen(TCardWindow& window) {
    QEventLoop loop;
    bool shown = false;
    QObject::connect(&window, &TCardWindow::ThumbnailsSettled, &loop, [&] {
        if (ShowsAllThumbnails(Grid(window))) {
            shown = true;
            loop.quit();
        }
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return shown;
}

// Runs the event loop until the window's records are joined, unless they already are.
bool UntilJoined(TCardWindow& window, const std::optional<Clock::time_point>& joinedAt) {
    if (!joinedAt) {
        QEventLoop loop;
        QObject::connect(&window, &TCardWindow::RecordsJoined, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return joinedAt.has_value();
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

std::unique_ptr<TCardWindow> OpenWindow(const QString& folder) {
    auto window = std::make_unique<TCardWindow>(folder);
    window->resize(WindowSize);
    window->show();
    return window;
}

// The window after the main window, as the user opens it; a fresh window each time, so that each
// makes its thumbnails again (from files the page cache holds after the first time). The plain
// way decodes the same cards in turn with it.
int FirstScreen(const QString& folder) {
    const auto form = PlainStart();
    std::vector<double> window;
    std::vector<double> plain;
    std::vector<double> joined;
    TInView view;
    double reading = 0;
    for (int repeat = 0; repeat < FirstScreenRepeats; ++repeat) {
        const auto start = Clock::now();
        auto cards = std::make_unique<TCardWindow>(folder);
        const auto constructed = Clock::now();
        // The records are joined by a queued call, so none can come before this connection.
        std::optional<Clock::time_point> joinedAt;
        QObject::connect(cards.get(), &TCardWindow::RecordsJoined, cards.get(),
                         [&joinedAt] { joinedAt = Clock::now(); });
        cards->resize(WindowSize);
        cards->show();
        if (!UntilFirstScreen(*cards)) {
            std::cerr << "the first screen never showed all its thumbnails\n";
            return 1;
        }
        window.push_back(Ms(Clock::now() - start));
        reading += Ms(constructed - start);
        // A window closed before its records came would leave their read running into the next
        // repeat's first screen.
        if (!UntilJoined(*cards, joinedAt)) {
            std::cerr << "the records were never joined\n";
            return 1;
        }
        joined.push_back(Ms(*joinedAt - start));
        view = InView(Grid(*cards));
        std::vector<QString> paths;
        for (const QModelIndex& index : view.Items) {
            paths.push_back(index.data(TCardList::PathRole).toString());
        }
        cards.reset();

        const auto plainStart = Clock::now();
        for (const QString& path : paths) {
            const QImage thumbnail =
                QImage(path).scaled(ThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            if (thumbnail.isNull()) {
                std::cerr << "cannot read " << path.toStdString() << "\n";
                return 1;
            }
        }
        plain.push_back(Ms(Clock::now() - plainStart));
        QCoreApplication::processEvents();
    }
    std::cout << "first_ms " << window.front() << "\n"
              << "median_ms " << Median(window) << "\n"
              << "reading_ms " << reading / FirstScreenRepeats << "\n"
              << "plain_first_ms " << plain.front() << "\n"
              << "plain_median_ms " << Median(plain) << "\n"
              << "joined_first_ms " << joined.front() << "\n"
              << "joined_median_ms " << Median(joined) << "\n"
              << "items " << view.Items.size() << "\n"
              << "columns " << view.Columns << "\n"
              << "rows " << view.Rows << "\n";
    return 0;
}

// Scrolls the grid from top to bottom by `step` pixels every 16 ms, as a wheel turned steadily
// or a scroll bar dragged does.
//
// How long the window's thread stalls is taken from a heartbeat: a timer of 1 ms on that thread.
// Its ticks come only when the thread is back in its event loop, so the gap between two ticks is
// the longest the thread spent without being able to answer the user: a scroll step, the paint
// it causes, the thumbnails that arrive, and any time the system gave its core to another thread.
// A gap holds up to a millisecond of the timer's own period, so the figures err on the high side.
// The scheduler's account of the thread splits the longest gap into its time on a core, its time
// waiting for one, and the rest, blocked: on a lock, on the threads Qt's painter hands work to, or
// on the disk for a page of code or data the system had let go.
int Scroll(const QString& folder, int step) {
    const auto form = PlainStart();
    const long before = PeakKiB();
    const auto window = OpenWindow(folder);
    if (!UntilFirstScreen(*window)) {
        std::cerr << "the first screen never showed all its thumbnails\n";
        return 1;
    }
    QListView& grid = Grid(*window);
    QScrollBar& bar = *grid.verticalScrollBar();
    const int pixels = step > 0 ? step : grid.viewport()->height() / 2;
    const TThumbnails& thumbnails = *window->findChild<TThumbnails*>();

    long made = 0;
    long paints = 0;
    long paintsAtLastChange = 0;
    QObject::connect(&thumbnails, &TThumbnails::Ready, [&] {
        ++made;
        paintsAtLastChange = paints;
    });
    struct TPaintCounter : QObject {
        long& Paints;
        explicit TPaintCounter(long& paints) : Paints(paints) {}
        bool eventFilter(QObject*, QEvent* event) override {
            Paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    grid.viewport()->installEventFilter(&counter);

    std::vector<double> gaps;
    gaps.reserve(200000);
    double longestRunning = 0;
    TThreadTimes inLongest;
    double longest = 0;
    TThreadTimes lastTimes = ThreadTimes();
    const auto busyBefore = BusyTicks();
    QEventLoop loop;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QTimer scroller;
    scroller.setTimerType(Qt::PreciseTimer);
    scroller.setInterval(16);
    auto last = Clock::now();
    const auto start = last;
    Clock::time_point bottom;
    int steps = 0;
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        bar.setValue(std::min(bar.value() + pixels, bar.maximum()));
        ++steps;
        paintsAtLastChange = paints;
        if (bar.value() == bar.maximum()) {
            scroller.stop();
            bottom = Clock::now();
        }
    });
    // Done once at the bottom no thumbnail is being made and the last change has been painted.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const TThreadTimes times = ThreadTimes();
        const double gap = Ms(now - last);
        gaps.push_back(gap);
        const TThreadTimes within{times.RunningMs - lastTimes.RunningMs,
                                  times.WaitingMs - lastTimes.WaitingMs,
                                  times.DiskFaults - lastTimes.DiskFaults};
        longestRunning = std::max(longestRunning, within.RunningMs);
        if (gap > longest) {
            longest = gap;
            inLongest = within;
        }
        last = now;
        lastTimes = times;
        if (!scroller.isActive() && thumbnails.Idle() && paints > paintsAtLastChange) {
            loop.quit();
        }
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    heartbeat.start();
    scroller.start();
    loop.exec();
    const auto settled = Clock::now();
    const auto busyAfter = BusyTicks();
    heartbeat.stop();
    grid.viewport()->removeEventFilter(&counter);
    if (scroller.isActive() || !ShowsAllThumbnails(grid)) {
        std::cerr << "the scroll did not end with the last screen's thumbnails\n";
        return 1;
    }
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    std::cout << "longest_ms " << sorted.back() << "\n"
              << "running_in_longest_ms " << inLongest.RunningMs << "\n"
              << "waiting_in_longest_ms " << inLongest.WaitingMs << "\n"
              << "disk_faults_in_longest " << inLongest.DiskFaults << "\n"
              << "longest_running_ms " << longestRunning << "\n"
              << "other_cores "
              << ((busyAfter.first - busyBefore.first) - (busyAfter.second - busyBefore.second)) /
                     static_cast<double>(sysconf(_SC_CLK_TCK)) / (Ms(settled - start) / 1000)
              << "\n"
              << "p99_ms " << sorted[sorted.size() * 99 / 100] << "\n"
              << "over16 "
              << std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 16; }) << "\n"
              << "steps " << steps << "\n"
              << "pixels " << pixels << "\n"
              << "scroll_s " << Ms(bottom - start) / 1000 << "\n"
              << "settle_ms " << Ms(settled - bottom) << "\n"
              << "made " << made << "\n"
              << "cards " << grid.model()->rowCount() << "\n"
              << "peak_before_kib " << before << "\n"
              << "peak_kib " << PeakKiB() << "\n";
    return 0;
}

int PlainPeak() {
    const auto form = PlainStart();
    std::cout << "peak_kib " << PeakKiB() << "\n";
    return 0;
}

// ---- A long life on the air: 50,000 cards with their records ----

constexpr int LifeCards = 50000;
// Distinct pictures the cards are hard links to: real-sized JPEGs for little disk.
constexpr int LifePictures = 12;
constexpr const char* LifeAccount = "BENCH";
constexpr int AwardsRepeats = 7;
// What the figures are held to.
constexpr double AwardsBoundMs = 300;
constexpr double MemoryBoundMiB = 60;

// The long life's card folder with the account's collection, its twin of the same pictures
// without one (the card window as it was before it read records), and the pictures both link to.
struct TLifeFolders {
    QString Cards;
    QString Bare;
    QString Pictures;
    QString Collection;
};

TLifeFolders LifeFolders(const QString& folder) {
    return {folder, folder + "-bare", folder + "-pictures",
            QString::fromStdString(AccountFiles(folder.toStdString(), LifeAccount).Collection)};
}

// The country file's lines as the calls they give: a line's prefix to build calls on, or for an
// entity that only whole calls reach (Conway Reef, Bouvet) one of those calls, marked by "=".
std::vector<std::string> EntityStems(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> stems;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');) {
            fields.push_back(field);
        }
        if (fields.size() < 10 || fields[0].empty()) {
            continue;
        }
        std::string prefix = fields[0];
        if (prefix.front() == '*') {
            prefix.erase(0, 1);
        }
        if (prefix.find('/') == std::string::npos) {
            stems.push_back(prefix);
            continue;
        }
        std::istringstream aliases(fields[9]);
        for (std::string alias; aliases >> alias;) {
            if (alias.front() == '=') {
                stems.push_back(alias.substr(0, alias.find_first_of("([{<~;")));
                break;
            }
        }
    }
    return stems;
}

std::string Letters(int count, std::mt19937& random) {
    std::string letters;
    for (int i = 0; i < count; ++i) {
        letters += static_cast<char>('A' + Between(0, 25, random));
    }
    return letters;
}

// The entities a station works besides the countries full of hams: a few often, most now and
// then, the rarest once or twice in a life, in an order of their own.
struct TDXStems {
    std::vector<std::string> Stems;
    std::discrete_distribution<std::size_t> Often;
};

TDXStems DXStems(std::vector<std::string> stems, std::mt19937& random) {
    std::shuffle(stems.begin(), stems.end(), random);
    std::vector<double> weights;
    for (std::size_t rank = 0; rank < stems.size(); ++rank) {
        weights.push_back(std::pow(static_cast<double>(rank) + 5, -1.6));
    }
    return {std::move(stems),
            std::discrete_distribution<std::size_t>(weights.begin(), weights.end())};
}

struct TLifeCall {
    std::string Call;
    std::string Stem; // the prefix or listed call it was made of: where its stations are
};

// Most contacts are with the few countries full of hams, the rest with the others; now and then
// portable, mobile, at sea or abroad, as calls come on the air.
TLifeCall LifeCall(TDXStems& dx, std::mt19937& random) {
    if (Between(0, 99, random) >= 60) {
        const std::string& stem = dx.Stems[dx.Often(random)];
        if (stem.front() == '=') {
            return {stem.substr(1), stem};
        }
        const bool digit =
            std::any_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; });
        std::string call = stem;
        if (!digit) {
            call += std::to_string(Between(0, 9, random));
        }
        return {call + Letters(Between(1, 3, random), random), stem};
    }
    const std::string stem = Pick(Prefixes, random);
    std::string call = stem;
    if (!std::isdigit(static_cast<unsigned char>(call.back()))) {
        call += std::to_string(Between(0, 9, random));
    }
    call += Letters(Between(1, 3, random), random);
    const int form = Between(0, 199, random);
    if (form < 8) {
        call += "/P";
    } else if (form < 10) {
        call += "/M";
    } else if (form < 11) {
        call += "/QRP";
    } else if (form < 12) {
        call += "/MM";
    } else if (form < 15) {
        call = std::string(Pick(Prefixes, random)) + "/" + call;
    }
    return {call, stem};
}

// The locator's field of the stations of a stem, the same every run: squares cluster where the
// stations are, as a log's do.
std::string LocatorField(const std::string& stem) {
    std::uint32_t hash = 2166136261u;
    for (const char c : stem) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return {static_cast<char>('A' + hash % 18), static_cast<char>('A' + hash / 18 % 18)};
}

template <std::size_t N>
const char* Weighted(const std::pair<const char*, int> (&items)[N], std::mt19937& random) {
    std::vector<int> weights;
    for (const auto& item : items) {
        weights.push_back(item.second);
    }
    return items[std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(random)]
        .first;
}

const std::pair<const char*, int> LifeBands[] = {
    {"160M", 3}, {"80M", 7}, {"60M", 2},  {"40M", 16}, {"30M", 6}, {"20M", 24}, {"17M", 8},
    {"15M", 10}, {"12M", 4}, {"10M", 10}, {"6M", 5},   {"2M", 3},  {"70CM", 2}};
const std::pair<const char*, int> LifeModes[] = {{"FT8", 30}, {"SSB", 25}, {"CW", 20},
                                                 {"FT4", 6},  {"RTTY", 6}, {"PSK31", 4},
                                                 {"FM", 3},   {"JT65", 2}, {"MFSK", 2}};
// What stations write on their cards, in their languages; {} is their call.
const char* const LifeMessages[] = {
    "TNX QSO 73",
    "Thanks for the QSO, 73 de {}",
    "Tnx fer QSO es hpe cuagn, 73!",
    "Vielen Dank für die Verbindung und 73 de {}",
    "Merci pour le QSO, 73 et bonne journée",
    "Gracias por el QSO. 73 de {}",
    "Спасибо за связь! 73",
    "FT8 73 GL",
    "",
    "Hope to work you again on another band. 73 from {} and the whole family",
    "Grazie per il collegamento, 73",
    "Thanks for the contact!\r\n73 de {}",
    "QSL via eQSL only, no paper cards please. 73",
};

std::string Tag(const char* name, const std::string& value, const char* type = "") {
    std::string tag(1, '<');
    tag.append(name).append(1, ':').append(std::to_string(value.size())).append(type);
    return tag.append(1, '>').append(value);
}

std::string DateText(std::chrono::sys_days day) {
    const std::chrono::year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

// The account's contacts, as eQSL exports their records, each beginning on a line of its own
// (a message may hold a line break): every field the window reads, among those it passes over.
struct TLifeInbox {
    std::vector<std::string> Records;
    std::vector<std::string> CardNames; // as a run names each record's card, in the same order
    long AGCards = 0;
};

TLifeInbox LifeInbox(int count, const std::vector<std::string>& stems) {
    std::mt19937 random(19980101);
    TDXStems dx = DXStems(stems, random);
    TLifeInbox inbox;
    std::set<std::string> seen;
    while (static_cast<int>(inbox.Records.size()) < count) {
        const auto [call, stem] = LifeCall(dx, random);
        const std::string band = Weighted(LifeBands, random);
        const std::string mode = Weighted(LifeModes, random);
        // More contacts each year; the digital modes only since they came.
        const int first = mode == "FT8" ? 2017 : mode == "FT4" ? 2019 : 1998;
        const int year =
            first +
            static_cast<int>(std::sqrt(std::uniform_real_distribution<double>(0, 1)(random)) *
                             (2025 - first + 1));
        const std::chrono::year_month month{
            std::chrono::year(year),
            std::chrono::month(static_cast<unsigned>(Between(1, 12, random)))};
        const auto last = static_cast<int>(
            static_cast<unsigned>(std::chrono::year_month_day_last(
                                      month.year(), std::chrono::month_day_last(month.month()))
                                      .day()));
        const std::chrono::sys_days day = std::chrono::year_month_day(
            month.year(), month.month(),
            std::chrono::day(static_cast<unsigned>(Between(1, last, random))));
        const std::string date = DateText(day);
        // One draw a statement: the data stay the same whatever order a compiler takes.
        const int hour = Between(0, 23, random);
        const int minute = Between(0, 59, random);
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d", hour, minute);
        const bool digital = mode.starts_with("FT") || mode == "JT65" || mode == "MFSK";
        const bool phone = mode == "SSB" || mode == "FM";
        char report[8];
        if (digital) {
            std::snprintf(report, sizeof report, "%+03d", Between(-24, 9, random));
        } else if (phone) {
            std::snprintf(report, sizeof report, "5%d", Between(5, 9, random));
        } else {
            std::snprintf(report, sizeof report, "5%d9", Between(5, 9, random));
        }
        std::string message =
            LifeMessages[Between(0, static_cast<int>(std::size(LifeMessages)) - 1, random)];
        if (const std::size_t at = message.find("{}"); at != std::string::npos) {
            // The station's own call, without where it was: the longest piece ("DL/G4ABC").
            std::string home;
            std::istringstream pieces(call);
            for (std::string piece; std::getline(pieces, piece, '/');) {
                home = piece.size() > home.size() ? piece : home;
            }
            message.replace(at, 2, home);
        }
        const bool ag = Between(0, 99, random) < 40;
        std::string grid;
        if (Between(0, 9, random) > 0) {
            grid = LocatorField(stem);
            grid += static_cast<char>('0' + Between(0, 9, random));
            grid += static_cast<char>('0' + Between(0, 9, random));
            if (Between(0, 19, random) > 0) {
                grid += static_cast<char>('a' + Between(0, 23, random));
                grid += static_cast<char>('a' + Between(0, 23, random));
            }
        }
        std::string record = Tag("CALL", call) + Tag("QSO_DATE", date, ":D") +
                             Tag("TIME_ON", time) + Tag("BAND", band) + Tag("MODE", mode) +
                             Tag("RST_SENT", report) + "<RST_RCVD:0>" + Tag("QSL_SENT", "Y") +
                             Tag("QSL_SENT_VIA", "E");
        if (!message.empty()) {
            record += Tag("QSLMSG", message);
        }
        record += Tag("APP_EQSL_AG", ag ? "Y" : "N");
        if (!grid.empty()) {
            record += Tag("GRIDSQUARE", grid);
        }
        record +=
            Tag("EQSL_QSL_RCVD", "Y") +
            Tag("EQSL_QSLRDATE", DateText(day + std::chrono::days(Between(0, 700, random))), ":D") +
            " <EOR>";
        TQSLFields fields;
        ReadQSLFields(FirstLine(record), fields);
        const std::string key = CardKey(fields);
        if (!seen.insert(key).second) {
            continue;
        }
        inbox.Records.push_back(std::move(record));
        inbox.CardNames.push_back(key + ".jpg");
        inbox.AGCards += ag ? 1 : 0;
    }
    return inbox;
}

// A folder made for fewer or other cards keeps only these.
void RemoveOtherCards(const QString& folder, const std::set<QString>& names) {
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (ReadCardName(name.toStdString()) && !names.contains(name)) {
            QFile::remove(QDir(folder).filePath(name));
        }
    }
}

bool Link(const QString& from, const QString& to) {
    if (QFileInfo::exists(to)) {
        return true;
    }
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        std::perror(("cannot link " + to.toStdString()).c_str());
        return false;
    }
    return true;
}

// The account's collection as a night writes it: eQSL's export merged, then stored whole. One
// that already holds these records is kept.
bool WriteCollection(const TLifeFolders& folders, const TLifeInbox& inbox) {
    std::string exported = "Received eQSLs for BENCH\r\nfor QSOs between 01-Jan-1900 and "
                           "31-Dec-2099\r\n<PROGRAMID:21>eQSL.cc DownloadInBox\r\n"
                           "<ADIF_Ver:5>3.1.0\r\n<EOH>\r\n";
    for (const std::string& record : inbox.Records) {
        exported += record + "\r\n";
    }
    const std::string exportFile = (folders.Pictures + "/export.adi").toStdString();
    StoreFileWhole(exportFile, exported);
    TInboxCollection collection;
    collection.Merge(exportFile);
    QFile::remove(QString::fromStdString(exportFile));
    TInboxCollection kept;
    const std::string path = folders.Collection.toStdString();
    if (kept.Read(path) == TInboxCollection::TRead::Read &&
        kept.Records() == collection.Records()) {
        return true;
    }
    std::cerr << "writing " << path << "\n";
    StoreFileWhole(path, collection.Text(LifeAccount, std::chrono::system_clock::now()));
    return kept.Read(path) == TInboxCollection::TRead::Read && kept.Size() == inbox.Records.size();
}

struct TLifeFolder {
    TLifeFolders Folders;
    TLifeInbox Inbox;
    std::vector<qint64> PictureSizes;
    QSize PictureSize;
};

// Makes what is missing of the long life's folders.
std::optional<TLifeFolder> MakeLifeFolder(const QString& folder, int count) {
    TLifeFolder life;
    life.Folders = LifeFolders(folder);
    const TLifeFolders& folders = life.Folders;
    // The shipped file, not a user's newer one: the same calls, and so the same folder, each run.
    const QString countries = QDir(ShippedCountryFolder()).filePath(QStringLiteral("cty.csv"));
    const std::vector<std::string> stems = EntityStems(countries.toStdString());
    if (stems.empty()) {
        std::cerr << "no country file to take calls from: " << countries.toStdString() << "\n";
        return std::nullopt;
    }
    life.Inbox = LifeInbox(count, stems);
    std::vector<QString> pictureNames;
    for (int i = 0; i < LifePictures; ++i) {
        pictureNames.push_back(
            QString::fromStdString(life.Inbox.CardNames[static_cast<std::size_t>(i)]));
    }
    RemoveOtherCards(folders.Pictures, {pictureNames.begin(), pictureNames.end()});
    if (!MakeFolder(folders.Pictures, pictureNames)) {
        return std::nullopt;
    }
    for (const QString& name : pictureNames) {
        const QString path = QDir(folders.Pictures).filePath(name);
        life.PictureSizes.push_back(QFileInfo(path).size());
        life.PictureSize = QImage(path).size();
    }
    QDir().mkpath(folders.Cards);
    QDir().mkpath(folders.Bare);
    std::set<QString> names;
    for (const std::string& name : life.Inbox.CardNames) {
        names.insert(QString::fromStdString(name));
    }
    RemoveOtherCards(folders.Cards, names);
    RemoveOtherCards(folders.Bare, names);
    for (std::size_t i = 0; i < life.Inbox.CardNames.size(); ++i) {
        const QString name = QString::fromStdString(life.Inbox.CardNames[i]);
        const QString picture =
            QDir(folders.Pictures).filePath(pictureNames[i % pictureNames.size()]);
        if (!Link(picture, QDir(folders.Cards).filePath(name)) ||
            !Link(picture, QDir(folders.Bare).filePath(name))) {
            return std::nullopt;
        }
    }
    if (!WriteCollection(folders, life.Inbox)) {
        std::cerr << "cannot write the collection " << folders.Collection.toStdString() << "\n";
        return std::nullopt;
    }
    return life;
}

// The awards over the list's cards once their records are joined, as the awards tab counts them
// and as their tally alone; against a plain read of the collection, and beside the read of the
// folder's records that the window's own thread does.
int Awards(const QString& folder, const QString& collectionPath) {
    const TCountryData& countries = CountryData();
    if (!countries.File) {
        std::cerr << "no country file: " << countries.Problem.toStdString() << "\n";
        return 1;
    }
    TCardList list(countries.File);
    list.Load(folder);
    if (!list.RecordsJoined()) {
        QEventLoop loop;
        QObject::connect(&list, &TCardList::Joined, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!list.RecordsJoined()) {
        std::cerr << "the records were never joined\n";
        return 1;
    }
    const long withRecord = std::count_if(list.Cards().begin(), list.Cards().end(),
                                          [](const TCard& card) { return card.Record != nullptr; });
    TAwardsView view(countries.File);
    std::vector<double> counted;
    std::vector<double> tallied;
    std::vector<double> read;
    std::vector<double> folderRead;
    TAwardsTally::TTotals totals;
    std::size_t rows = 0;
    std::size_t columns = 0;
    const std::string collection = collectionPath.toStdString();
    for (int repeat = 0; repeat < AwardsRepeats; ++repeat) {
        auto start = Clock::now();
        TInboxCollection records;
        if (records.Read(collection) != TInboxCollection::TRead::Read ||
            static_cast<int>(records.Size()) != list.Total()) {
            std::cerr << "the collection does not read whole\n";
            return 1;
        }
        read.push_back(Ms(Clock::now() - start));

        start = Clock::now();
        view.Count(list, countries.Problem);
        counted.push_back(Ms(Clock::now() - start));

        start = Clock::now();
        TAwardsTally tally(*countries.File);
        for (const TCard& card : list.Cards()) {
            tally.Add(card.Proof);
        }
        totals = tally.Totals();
        rows = tally.Entities(TAwardsTally::TAxis::Band, false).size();
        columns = tally.Columns(TAwardsTally::TAxis::Band, false).size();
        tallied.push_back(Ms(Clock::now() - start));

        start = Clock::now();
        TFolderRecords inFolder(countries.File.get());
        inFolder.ReadFolder(QDir::toNativeSeparators(folder).toStdString());
        folderRead.push_back(Ms(Clock::now() - start));
    }
    std::cout << "count_first_ms " << counted.front() << "\n"
              << "count_median_ms " << Median(counted) << "\n"
              << "tally_first_ms " << tallied.front() << "\n"
              << "tally_median_ms " << Median(tallied) << "\n"
              << "read_first_ms " << read.front() << "\n"
              << "read_median_ms " << Median(read) << "\n"
              << "folder_first_ms " << folderRead.front() << "\n"
              << "folder_median_ms " << Median(folderRead) << "\n"
              << "cards " << list.Total() << "\n"
              << "with_record " << withRecord << "\n"
              << "ag_cards " << totals.AGCards << "\n"
              << "unknown " << totals.Unknown << "\n"
              << "entities " << totals.Entities << "\n"
              << "entities_ag " << totals.EntitiesAG << "\n"
              << "zones " << totals.CQZones << "\n"
              << "continents " << totals.Continents << "\n"
              << "grids " << totals.Grids << "\n"
              << "rows " << rows << "\n"
              << "columns " << columns << "\n";
    return 0;
}

// One window as the user has it: opened after the main window, its first screen, its records
// joined, then the awards tab chosen and painted; its peak memory at the end.
//
// A 1 ms heartbeat on the window's thread, as in Scroll, tells how long the join held it: the
// gap that ends with the first tick after RecordsJoined.
int LifeWindow(const QString& folder) {
    const auto form = PlainStart();
    const long before = PeakKiB();
    std::optional<Clock::time_point> joinedAt;
    std::optional<double> joinStall;
    double longest = 0;
    auto last = Clock::now();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double gap = Ms(now - last);
        longest = std::max(longest, gap);
        if (joinedAt && !joinStall) {
            joinStall = gap;
        }
        last = now;
    });
    const auto start = Clock::now();
    const auto window = std::make_unique<TCardWindow>(folder);
    const auto constructed = Clock::now();
    QObject::connect(window.get(), &TCardWindow::RecordsJoined, window.get(),
                     [&joinedAt] { joinedAt = Clock::now(); });
    window->resize(WindowSize);
    window->show();
    last = Clock::now();
    heartbeat.start();
    if (!UntilFirstScreen(*window)) {
        std::cerr << "the first screen never showed all its thumbnails\n";
        return 1;
    }
    const auto firstScreen = Clock::now();
    if (!UntilJoined(*window, joinedAt)) {
        std::cerr << "the records were never joined\n";
        return 1;
    }
    {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    heartbeat.stop();
    const TCardList& cards = *window->findChild<TCardList*>();
    const long withRecord = std::count_if(cards.Cards().begin(), cards.Cards().end(),
                                          [](const TCard& card) { return card.Record != nullptr; });

    auto& tabs = *window->findChild<QTabWidget*>(QStringLiteral("CardTabs"));
    auto& table = *window->findChild<QTableView*>(QStringLiteral("AwardsTable"));
    struct TPainted : QObject {
        QEventLoop Loop;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                QTimer::singleShot(0, &Loop, &QEventLoop::quit);
            }
            return false;
        }
    } painted;
    table.viewport()->installEventFilter(&painted);
    const auto chosen = Clock::now();
    tabs.setCurrentIndex(1);
    const auto counted = Clock::now();
    QTimer::singleShot(60000, &painted.Loop, &QEventLoop::quit);
    painted.Loop.exec();
    const auto shown = Clock::now();
    table.viewport()->removeEventFilter(&painted);
    std::cout << "first_ms " << Ms(firstScreen - start) << "\n"
              << "reading_ms " << Ms(constructed - start) << "\n"
              << "joined_ms " << Ms(*joinedAt - start) << "\n"
              << "join_stall_ms " << joinStall.value_or(-1) << "\n"
              << "longest_ms " << longest << "\n"
              << "tab_count_ms " << Ms(counted - chosen) << "\n"
              << "tab_painted_ms " << Ms(shown - chosen) << "\n"
              << "table_rows " << table.model()->rowCount() << "\n"
              << "cards " << cards.Total() << "\n"
              << "with_record " << withRecord << "\n"
              << "peak_before_kib " << before << "\n"
              << "peak_kib " << PeakKiB() << "\n"
              << "resident_kib " << StatusKiB("VmRSS") << "\n";
    return 0;
}

// ---- The table ----

int Measure(const QString& folder, int count) {
    const std::vector<QString> names = CardNames(count);
    if (!MakeFolder(folder, names)) {
        return 1;
    }
    std::vector<qint64> sizes;
    for (const QString& name : names) {
        sizes.push_back(QFileInfo(QDir(folder).filePath(name)).size());
    }
    const auto [smallest, largest] = std::minmax_element(sizes.begin(), sizes.end());
    double total = 0;
    for (const qint64 size : sizes) {
        total += static_cast<double>(size);
    }
    const QImage sample(QDir(folder).filePath(names.front()));

    const TFigures first = RunMode({"first-screen", folder});
    const TFigures notch = RunMode({"scroll", folder, "72"});
    const TFigures halfPage = RunMode({"scroll", folder, "0"});
    const TFigures plain = RunMode({"plain-peak"});

    std::ifstream loadAverage("/proc/loadavg");
    double load = 0;
    loadAverage >> load;
    std::printf("card window over %d cards, %dx%d JPEG, %.0f / %.0f / %.0f KiB (min/mean/max); "
                "%d cores, load average %.2f at the end, offscreen\n",
                count, sample.width(), sample.height(), static_cast<double>(*smallest) / 1024,
                total / static_cast<double>(count) / 1024, static_cast<double>(*largest) / 1024,
                QThread::idealThreadCount(), load);
    std::printf("first screen, window %dx%d: %.0f thumbnails (%.0f columns x %.0f rows in view)\n",
                WindowSize.width(), WindowSize.height(), first.at("items"), first.at("columns"),
                first.at("rows"));
    Row("card window, first in the process", Fixed(first.at("first_ms"), 1, " ms"));
    Row(("card window, median of " + std::to_string(FirstScreenRepeats)).c_str(),
        Fixed(first.at("median_ms"), 1, " ms") +
            " (constructing it, names read: " + Fixed(first.at("reading_ms"), 1, " ms") + ")");
    Row("plain QImage + scaled, first", Fixed(first.at("plain_first_ms"), 1, " ms"));
    Row("plain QImage + scaled, median", Fixed(first.at("plain_median_ms"), 1, " ms"));
    Row("plain / card window (medians)",
        Fixed(first.at("plain_median_ms") / first.at("median_ms"), 2));
    Row("until RecordsJoined, median", Fixed(first.at("joined_median_ms"), 1, " ms"));
    for (const auto& [label, figures] :
         {std::pair{"a wheel notch", &notch}, std::pair{"half a page", &halfPage}}) {
        const TFigures& f = *figures;
        std::printf("scrolling top to bottom, %s (%.0f px) every 16 ms:\n", label, f.at("pixels"));
        Row("longest stall of the window's thread",
            Fixed(f.at("longest_ms"), 1, " ms") + " (running " +
                Fixed(f.at("running_in_longest_ms"), 1, " ms") + ", waiting for a core " +
                Fixed(f.at("waiting_in_longest_ms"), 1, " ms") + ", blocked " +
                Fixed(f.at("longest_ms") - f.at("running_in_longest_ms") -
                          f.at("waiting_in_longest_ms"),
                      1, " ms") +
                " with " + Fixed(f.at("disk_faults_in_longest"), 0) + " page faults from disk)");
        Row("longest the thread ran between two ticks",
            Fixed(f.at("longest_running_ms"), 1, " ms"));
        Row("99th percentile of 1 ms heartbeat gaps", Fixed(f.at("p99_ms"), 2, " ms"));
        Row("gaps over 16 ms", Fixed(f.at("over16"), 0));
        Row("scroll time", Fixed(f.at("scroll_s"), 1, " s") + " (" + Fixed(f.at("steps"), 0) +
                               " steps), settled " + Fixed(f.at("settle_ms"), 0, " ms") + " later");
        Row("other processes meanwhile", Fixed(f.at("other_cores"), 2, " cores on average"));
        Row("thumbnails made", Fixed(f.at("made"), 0) + " of " + Fixed(f.at("cards"), 0));
    }
    std::printf("peak memory (VmHWM):\n");
    Row("main window only", Fixed(plain.at("peak_kib") / 1024, 1, " MiB"));
    for (const auto& [label, figures] :
         {std::pair{"card window scrolled, a notch", &notch},
          std::pair{"card window scrolled, half a page", &halfPage}}) {
        Row(label, Fixed(figures->at("peak_kib") / 1024, 1, " MiB") + " (+" +
                       Fixed((figures->at("peak_kib") - plain.at("peak_kib")) / 1024, 1, " MiB") +
                       "; before opening: " +
                       Fixed(figures->at("peak_before_kib") / 1024, 1, " MiB") + ")");
    }
    return 0;
}

int MeasureLife(const QString& folder, int count) {
    const std::optional<TLifeFolder> life = MakeLifeFolder(folder, count);
    if (!life) {
        return 1;
    }
    const TLifeFolders& folders = life->Folders;
    const TFigures awards = RunMode({"awards", folders.Cards, folders.Collection});
    // Each folder twice, in turn, so that a machine that grows busier shows in both.
    const TFigures bareFirst = RunMode({"first-screen", folders.Bare});
    const TFigures withFirst = RunMode({"first-screen", folders.Cards});
    const TFigures bareSecond = RunMode({"first-screen", folders.Bare});
    const TFigures withSecond = RunMode({"first-screen", folders.Cards});
    const TFigures bareWindow = RunMode({"life-window", folders.Bare});
    const TFigures withWindow = RunMode({"life-window", folders.Cards});
    const TFigures plain = RunMode({"plain-peak"});

    const auto [smallest, largest] =
        std::minmax_element(life->PictureSizes.begin(), life->PictureSizes.end());
    double total = 0;
    for (const qint64 size : life->PictureSizes) {
        total += static_cast<double>(size);
    }
    std::ifstream loadAverage("/proc/loadavg");
    double load = 0;
    loadAverage >> load;
    const double cards = awards.at("cards");
    std::printf("\na long life on the air: %.0f cards, hard links to %d JPEGs of %dx%d, "
                "%.0f / %.0f / %.0f KiB (min/mean/max); %s, %.1f MiB, %zu records (%.1f%% AG); "
                "%d cores, load average %.2f at the end, offscreen\n",
                cards, LifePictures, life->PictureSize.width(), life->PictureSize.height(),
                static_cast<double>(*smallest) / 1024,
                total / static_cast<double>(life->PictureSizes.size()) / 1024,
                static_cast<double>(*largest) / 1024,
                QFileInfo(folders.Collection).fileName().toStdString().c_str(),
                static_cast<double>(QFileInfo(folders.Collection).size()) / 1024 / 1024,
                life->Inbox.Records.size(),
                100.0 * static_cast<double>(life->Inbox.AGCards) /
                    static_cast<double>(life->Inbox.Records.size()),
                QThread::idealThreadCount(), load);
    std::printf("awards of the joined cards (%.0f of %.0f with their record), median of %d:\n",
                awards.at("with_record"), cards, AwardsRepeats);
    Row("TAwardsView::Count", Fixed(awards.at("count_median_ms"), 1, " ms") + " (first " +
                                  Fixed(awards.at("count_first_ms"), 1, " ms") + "), " +
                                  Bound(awards.at("count_median_ms") <= AwardsBoundMs &&
                                        awards.at("count_first_ms") <= AwardsBoundMs) +
                                  " of " + Fixed(AwardsBoundMs, 0, " ms"));
    Row("its tally: Add, Totals, entities by band",
        Fixed(awards.at("tally_median_ms"), 1, " ms") + " (first " +
            Fixed(awards.at("tally_first_ms"), 1, " ms") + ")");
    Row("TInboxCollection::Read, reference", Fixed(awards.at("read_median_ms"), 1, " ms") +
                                                 " (first " +
                                                 Fixed(awards.at("read_first_ms"), 1, " ms") + ")");
    Row("Count / Read (medians)",
        Fixed(awards.at("count_median_ms") / awards.at("read_median_ms"), 2));
    Row("records read as the window's thread does",
        Fixed(awards.at("folder_median_ms"), 1, " ms") + " (TFolderRecords::ReadFolder)");
    Row("what they confirm",
        Fixed(awards.at("entities"), 0) + " entities (" + Fixed(awards.at("entities_ag"), 0) +
            " by AG cards), " + Fixed(awards.at("zones"), 0) + " CQ zones, " +
            Fixed(awards.at("continents"), 0) + " continents, " + Fixed(awards.at("grids"), 0) +
            " squares; " + Fixed(awards.at("unknown"), 0) + " cards unplaced");
    Row("entities' table by band",
        Fixed(awards.at("rows"), 0) + " rows x " + Fixed(awards.at("columns"), 0) + " bands");

    std::printf("first screen, window %dx%d (%.0f thumbnails), median of %d:\n", WindowSize.width(),
                WindowSize.height(), withFirst.at("items"), FirstScreenRepeats);
    for (const auto& [round, bare, with] :
         {std::tuple{"1", &bareFirst, &withFirst}, std::tuple{"2", &bareSecond, &withSecond}}) {
        Row((std::string("round ") + round + ", without the collection").c_str(),
            Fixed(bare->at("median_ms"), 1, " ms") + " (first " +
                Fixed(bare->at("first_ms"), 1, " ms") + "; names read " +
                Fixed(bare->at("reading_ms"), 1, " ms") + ")");
        Row((std::string("round ") + round + ", with it").c_str(),
            Fixed(with->at("median_ms"), 1, " ms") + " (first " +
                Fixed(with->at("first_ms"), 1, " ms") + "; names read " +
                Fixed(with->at("reading_ms"), 1, " ms") + ")");
        Row((std::string("round ") + round + ", with / without (medians)").c_str(),
            Fixed(with->at("median_ms") / bare->at("median_ms"), 2));
    }
    const double withMedian = (withFirst.at("median_ms") + withSecond.at("median_ms")) / 2;
    const double bareMedian = (bareFirst.at("median_ms") + bareSecond.at("median_ms")) / 2;
    Row("both rounds, with / without", Fixed(withMedian / bareMedian, 2) + ", " +
                                           Bound(withMedian <= bareMedian) + " of no slower");
    Row("until RecordsJoined, with the collection",
        Fixed((withFirst.at("joined_median_ms") + withSecond.at("joined_median_ms")) / 2, 1,
              " ms") +
            " (first " + Fixed(withFirst.at("joined_first_ms"), 1, " ms") + ", " +
            Fixed(withSecond.at("joined_first_ms"), 1, " ms") + ")");
    Row("until RecordsJoined, without",
        Fixed((bareFirst.at("joined_median_ms") + bareSecond.at("joined_median_ms")) / 2, 1,
              " ms") +
            " (first " + Fixed(bareFirst.at("joined_first_ms"), 1, " ms") + ", " +
            Fixed(bareSecond.at("joined_first_ms"), 1, " ms") + ")");

    std::printf("one window after the main window: first screen, records joined, awards tab:\n");
    for (const auto& [label, f] :
         {std::pair{"without the collection", &bareWindow}, std::pair{"with it", &withWindow}}) {
        std::printf("  %s (%.0f of %.0f cards with their record):\n", label, f->at("with_record"),
                    f->at("cards"));
        Row("  first screen", Fixed(f->at("first_ms"), 1, " ms"));
        Row("  until RecordsJoined", Fixed(f->at("joined_ms"), 1, " ms"));
        Row("  the window's thread held by the join",
            Fixed(f->at("join_stall_ms"), 1, " ms") + " (longest gap until then " +
                Fixed(f->at("longest_ms"), 1, " ms") + ")");
        Row("  awards tab chosen: counted, painted", Fixed(f->at("tab_count_ms"), 1, " ms") + ", " +
                                                         Fixed(f->at("tab_painted_ms"), 1, " ms") +
                                                         " (" + Fixed(f->at("table_rows"), 0) +
                                                         " rows)");
    }
    std::printf("peak memory (VmHWM):\n");
    Row("main window only", MiB(plain.at("peak_kib")));
    Row("card window without the collection",
        MiB(bareWindow.at("peak_kib")) + " (+" +
            MiB(bareWindow.at("peak_kib") - plain.at("peak_kib")) + ")");
    Row("with it, records joined, awards counted",
        MiB(withWindow.at("peak_kib")) + " (+" +
            MiB(withWindow.at("peak_kib") - plain.at("peak_kib")) + ")");
    const double more = withWindow.at("peak_kib") - bareWindow.at("peak_kib");
    Row("resident at the end, with - without",
        "+" + MiB(withWindow.at("resident_kib") - bareWindow.at("resident_kib")));
    Row("with - without", "+" + MiB(more) + ", " + Bound(more / 1024 <= MemoryBoundMiB) + " of +" +
                              Fixed(MemoryBoundMiB, 0, " MiB"));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTarvelinApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.value(0);
    if (mode == "first-screen") {
        return FirstScreen(arguments.value(1));
    }
    if (mode == "scroll") {
        return Scroll(arguments.value(1), arguments.value(2).toInt());
    }
    if (mode == "plain-peak") {
        return PlainPeak();
    }
    if (mode == "awards") {
        return Awards(arguments.value(1), arguments.value(2));
    }
    if (mode == "life-window") {
        return LifeWindow(arguments.value(1));
    }
    const QString built = QCoreApplication::applicationDirPath() + "/..";
    if (mode == "life") {
        const QString folder = arguments.size() > 1 ? arguments.value(1) : built + "/cards-50000";
        const int count = arguments.size() > 2 ? arguments.value(2).toInt() : LifeCards;
        return MeasureLife(QDir::cleanPath(folder), count);
    }
    const QString folder = arguments.isEmpty() ? built + "/cards-5000" : arguments.value(0);
    const int count = arguments.size() > 1 ? arguments.value(1).toInt() : 5000;
    const int measured = Measure(QDir::cleanPath(folder), count);
    return measured != 0 ? measured
                         : MeasureLife(QDir::cleanPath(built + "/cards-50000"), LifeCards);
}
