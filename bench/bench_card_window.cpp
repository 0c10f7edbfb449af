// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the card window over a folder of thousands of real-sized card JPEGs (offscreen):
//  1. the first screen: from constructing the window until its thumbnails are painted, against
//     decoding the same cards at full size and scaling them on the window's thread, one by one;
//  2. scrolling from top to bottom, a wheel notch and half a page per frame: the longest time the
//     window's thread did not come back to its event loop, and how many thumbnails were made;
//  3. the peak memory of the program with the card window open and scrolled, against without.
// Each measurement runs in a process of its own (the program starts itself again with a mode), so
// that its peak memory and its one-time costs are its own.
// Usage: bench_card_window [FOLDER [CARDS]]; the folder is made once and kept.
#include "app/cards/card_list.h"
#include "app/cards/card_window.h"
#include "app/cards/thumbnails.h"
#include "app/desktop/tarvelin_application.h"
#include "app/main_window/main_window.h"
#include "core/run/card_name.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QListView>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarvelin;

namespace {

using Clock = std::chrono::steady_clock;

constexpr QSize CardSize(1000, 640);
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

// The process's peak resident memory, in KiB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// ---- The folder of cards ----

const char* const Prefixes[] = {"DL", "DK", "DJ", "G",  "M",  "F",  "EA", "I",   "IK", "ON",
                                "PA", "OK", "SP", "HA", "YO", "LZ", "UA", "R",   "JA", "JH",
                                "K",  "W",  "N",  "AA", "VE", "VK", "ZL", "PY",  "LU", "ZS",
                                "OH", "SM", "LA", "OZ", "ES", "YL", "LY", "HB9", "CT", "EI"};
const char* const Bands[] = {"160M", "80M", "60M", "40M", "30M", "20M", "17M",
                             "15M",  "12M", "10M", "6M",  "2M",  "70CM"};
const char* const Modes[] = {"FT8", "FT4", "SSB", "CW", "RTTY", "PSK31", "FM", "JT65", "MFSK"};

template <typename T, std::size_t N> const T& Pick(const T (&items)[N], std::mt19937& random) {
    return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

int Between(int low, int high, std::mt19937& random) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Names of their own, the same every time for the same count.
std::vector<QString> CardNames(int count) {
    std::mt19937 random(20240315);
    std::set<QString> seen;
    std::vector<QString> names;
    while (static_cast<int>(names.size()) < count) {
        QString call =
            QString::fromLatin1(Pick(Prefixes, random)) + QString::number(Between(0, 9, random));
        for (int i = Between(1, 3, random); i > 0; --i) {
            call += QChar('A' + Between(0, 25, random));
        }
        if (Between(0, 19, random) == 0) {
            call += Between(0, 1, random) == 0 ? "-P" : "-M";
        }
        const QString name = QStringLiteral("%1_%2%3%4_%5%6_%7_%8.jpg")
                                 .arg(call)
                                 .arg(Between(2010, 2024, random))
                                 .arg(Between(1, 12, random), 2, 10, QChar('0'))
                                 .arg(Between(1, 28, random), 2, 10, QChar('0'))
                                 .arg(Between(0, 23, random), 2, 10, QChar('0'))
                                 .arg(Between(0, 59, random), 2, 10, QChar('0'))
                                 .arg(Pick(Bands, random), Pick(Modes, random));
        if (seen.insert(name).second) {
            names.push_back(name);
        }
    }
    return names;
}

QColor RandomColour(std::mt19937& random) {
    return QColor::fromHsv(Between(0, 359, random), Between(60, 220, random),
                           Between(90, 250, random));
}

// A card as cards look: gradients, a picture of sorts, the call large and the contact's lines,
// and the grain of a photograph or a print, so that it compresses like one.
QImage DrawCard(const QString& name, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto card = tarvelin::ReadCardName(name.toStdString());
    QImage image(CardSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, Between(200, 1000, random), CardSize.height());
    sky.setColorAt(0, RandomColour(random));
    sky.setColorAt(1, RandomColour(random));
    painter.fillRect(image.rect(), sky);
    QRadialGradient sun(Between(100, 900, random), Between(50, 300, random),
                        Between(80, 260, random));
    sun.setColorAt(0, QColor(255, 240, 200, 230));
    sun.setColorAt(1, QColor(255, 240, 200, 0));
    painter.fillRect(image.rect(), sun);
    for (int layer = 0; layer < 3; ++layer) {
        QPolygonF hills;
        hills << QPointF(0, CardSize.height());
        for (int x = 0; x <= CardSize.width(); x += Between(40, 120, random)) {
            hills << QPointF(x, 330 + layer * 90 + Between(-70, 70, random));
        }
        hills << QPointF(CardSize.width(), CardSize.height());
        QLinearGradient ground(0, 300, 0, CardSize.height());
        ground.setColorAt(0, RandomColour(random).darker(100 + layer * 30));
        ground.setColorAt(1, RandomColour(random).darker(150 + layer * 30));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawPolygon(hills);
    }
    painter.setPen(QPen(Qt::white, 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(image.rect().adjusted(14, 14, -14, -14));
    QFont big(QStringLiteral("Sans"));
    big.setPixelSize(Between(96, 150, random));
    big.setBold(true);
    painter.setFont(big);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(QRect(40, 30, 920, 200), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(card->Call));
    painter.fillRect(QRect(560, 380, 400, 220), QColor(255, 255, 255, 200));
    QFont small(QStringLiteral("Sans"));
    small.setPixelSize(22);
    painter.setFont(small);
    painter.setPen(Qt::black);
    const QString date = QString::fromStdString(card->Date);
    const QString lines[] = {
        QStringLiteral("Confirming our QSO with AG5R"),
        QStringLiteral("Date: %1-%2-%3   UTC: %4")
            .arg(date.left(4), date.mid(4, 2), date.right(2), QString::fromStdString(card->Time)),
        QStringLiteral("Band: %1   Mode: %2   RST: 5%3%4")
            .arg(QString::fromStdString(card->Band), QString::fromStdString(card->Mode))
            .arg(Between(5, 9, random))
            .arg(card->Mode == "SSB" || card->Mode == "FM" ? QString() : QStringLiteral("9")),
        QStringLiteral("Rig: %1 W into a dipole").arg(Between(5, 100, random)),
        QStringLiteral("73 and thanks for the contact!"),
    };
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        painter.drawText(QPoint(580, 420 + static_cast<int>(i) * 38), lines[i]);
    }
    painter.end();
    // Grain of a strength of its own for each card: the files' sizes spread as real ones do.
    const int grain = Between(2, 8, random);
    std::uint32_t state = seed | 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int offset = static_cast<int>(state % (2 * grain + 1)) - grain;
            const auto channel = [offset](int value) { return std::clamp(value + offset, 0, 255); };
            pixel[x] =
                qRgb(channel(qRed(pixel[x])), channel(qGreen(pixel[x])), channel(qBlue(pixel[x])));
        }
    }
    return image;
}

// Makes the cards that are missing, on all cores; a card is written under its name only once
// whole, so that a folder cut short is completed the next time.
bool MakeFolder(const QString& folder, const std::vector<QString>& names) {
    QDir().mkpath(folder);
    const QDir dir(folder);
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!QFileInfo::exists(dir.filePath(names[i]))) {
            missing.push_back(i);
        }
    }
    if (missing.empty()) {
        return true;
    }
    std::cerr << "making " << missing.size() << " cards in " << folder.toStdString() << "\n";
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (std::size_t k = next++; k < missing.size() && !failed; k = next++) {
            const std::size_t i = missing[k];
            const QString path = dir.filePath(names[i]);
            QImageWriter writer(path + ".tmp", "jpg");
            writer.setQuality(85);
            if (!writer.write(DrawCard(names[i], static_cast<std::uint32_t>(i) * 2654435761u)) ||
                !QFile::rename(path + ".tmp", path)) {
                std::cerr << "cannot write " << path.toStdString() << "\n";
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < QThread::idealThreadCount(); ++t) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return !failed;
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
    TInView view;
    double reading = 0;
    for (int repeat = 0; repeat < FirstScreenRepeats; ++repeat) {
        const auto start = Clock::now();
        auto cards = std::make_unique<TCardWindow>(folder);
        const auto constructed = Clock::now();
        cards->resize(WindowSize);
        cards->show();
        if (!UntilFirstScreen(*cards)) {
            std::cerr << "the first screen never showed all its thumbnails\n";
            return 1;
        }
        window.push_back(Ms(Clock::now() - start));
        reading += Ms(constructed - start);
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

// ---- The table ----

using TFigures = std::map<std::string, double>;

TFigures RunMode(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.setReadChannel(QProcess::StandardOutput);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    process.waitForFinished(-1);
    std::cerr << process.readAllStandardError().toStdString();
    TFigures figures;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2) {
            figures[words[0].toStdString()] = words[1].toDouble();
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::cerr << arguments.join(' ').toStdString() << " failed\n";
        std::exit(1);
    }
    return figures;
}

void Row(const char* label, const std::string& value) {
    std::printf("  %-44s %s\n", label, value.c_str());
}

std::string Fixed(double value, int decimals, const char* unit = "") {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
    return text;
}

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
    const QString folder = arguments.isEmpty()
                               ? QCoreApplication::applicationDirPath() + "/../cards-5000"
                               : arguments.value(0);
    const int count = arguments.size() > 1 ? arguments.value(1).toInt() : 5000;
    return Measure(QDir::cleanPath(folder), count);
}
