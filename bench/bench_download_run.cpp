// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the Download command against the fake eQSL service on loopback:
//  1. a first run of N new cards, without pauses, per card, against the two bare exchanges
//     (page + image) of the same sizes measured in the same process;
//  2. runs at the default pace against services that limit card pages per sliding minute, on a
//     clock a hundred times faster shared by the run and the service: refusals, and the run's
//     time against the least time the limit allows;
//  3. a second run over a large inbox whose cards all exist, in the real main window (offscreen),
//     in records per second.
#include "app/desktop/tarvelin_application.h"
#include "app/main_window/main_window.h"
#include "app/main_window/status_line.h"
#include "app/settings/saved_settings.h"
#include "core/base/text_lines.h"
#include "core/http/http_send.h"
#include "core/run/download_run.h"
#include "core/settings/ini_file.h"
#include "fake_eqsl.h"
#include "figures.h"
#include "scaled_clock.h"
#include "served_inbox.h"
#include "silent_report.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace tarvelin;
using Clock = std::chrono::steady_clock;
using bench::Seconds;
using testing::TSilentReport;
namespace fs = std::filesystem;

namespace {

// The index leads the content, so that no two cards are the same, and 61440 bytes of filler
// follow; sizes differ only by the digits of the index.
std::string CardImage(std::size_t i) {
    return testing::FakeJpeg(std::to_string(i) + std::string(60 * 1024, 'j'));
}

// Fetches each card page and its image with bare client objects, storing nothing; in seconds.
double BareExchanges(const testing::TFakeEQSL& service, const std::vector<std::string>& pages,
                     const std::vector<std::string>& cookies) {
    // A new client for each exchange, given the session's cookies by hand. The links found in a
    // page are paths, so the service's root goes before them.
    const auto start = Clock::now();
    for (const std::string& page : pages) {
        THTTPSend pageClient;
        pageClient.Cookies = cookies;
        pageClient.Exchange("GET", page);
        for (const std::string& path : ImageLinksFromPage(pageClient.DocumentLines())) {
            THTTPSend image;
            image.Cookies = cookies;
            image.Exchange("GET", service.Root() + path);
        }
    }
    return Seconds(Clock::now() - start);
}

// Times one run over cards that are all new, between two timings of the bare exchanges over the
// same pages, and prints the ratio of the run to their mean.
void FirstRun(std::size_t cards, const fs::path& work) {
    testing::TFakeEQSL service;
    const std::vector<std::string> pages = bench::Serve(service, cards, CardImage).Pages;
    fs::create_directories(work / "cards");
    TSilentReport window;
    TEQSLSession session;
    session.ServiceRoot = service.Root();
    TSteadyClock clock;
    TStopSignal stop;
    TDownloadRun run(window, session, work.string() + "/", clock, stop);
    // Without this the ratio would measure the waiting between cards instead of the work on them.
    run.Pace.Pause = TDuration(0);
    // The bare exchanges run before and after the run, so that neither side gains from the order.
    session.eQSLLogin("AG5R", "secret");
    // Needs the login above: the bare clients have no login of their own and use the cookies it
    // left in the session.
    const double bareBefore = BareExchanges(service, pages, session.MyCookie);
    const auto start = Clock::now();
    run.Run({"AG5R", "secret", (work / "cards").string()});
    const double runSeconds = Seconds(Clock::now() - start);
    // The mean of both sides: 2 s before and 4 s after count as 3 s. The cookies are read from the
    // session again, as the run has used it in between.
    const double bareSeconds = (bareBefore + BareExchanges(service, pages, session.MyCookie)) / 2;
    const std::size_t bytes = CardImage(0).size() * cards;
    // Counted from the folder itself, so the printed figure shows whether the run really left a
    // file for each card.
    std::size_t stored = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(work / "cards")) {
        ++stored;
    }
    std::cout << "first run, " << cards << " new cards (" << stored << " stored, "
              << bytes / cards / 1024 << " KiB each):\n"
              << "  run:            " << runSeconds * 1e3 / static_cast<double>(cards)
              << " ms per card (" << runSeconds << " s)\n"
              << "  bare exchanges: " << bareSeconds * 1e3 / static_cast<double>(cards)
              << " ms per card (" << bareSeconds << " s)\n"
              << "  ratio:          " << runSeconds / bareSeconds << "\n";
}

// N new cards at the default pace against a service that allows perMinute card pages in any
// sliding minute.
void PacedRun(std::size_t cards, int perMinute, testing::TFakeEQSL::TRefusal refusal,
              const fs::path& work) {
    // Run and service must share this one clock, or the pauses and the sliding minute would drift
    // apart. A pause of 11 s takes about 0.11 s of real time.
    testing::TScaledClock clock(100);
    testing::TFakeEQSL service;
    bench::Serve(service, cards,
                 [](std::size_t i) { return testing::FakeJpeg(std::to_string(i)); });
    service.SetCardPageLimit(perMinute, refusal, clock);
    // A folder for each limit, so that the second paced run does not find the cards of the first.
    const fs::path folder = work / ("paced-" + std::to_string(perMinute));
    fs::create_directories(folder);
    TSilentReport window;
    TEQSLSession session;
    session.ServiceRoot = service.Root();
    TStopSignal stop;
    TDownloadRun run(window, session, work.string() + "/", clock, stop);
    run.Pace.Pause = std::chrono::seconds(11);
    // Read from the scaled clock, so that the result compares directly with the pause and the
    // minute below.
    const TTime start = clock.Now();
    run.Run({"AG5R", "secret", folder.string()});
    const double seconds = Seconds(clock.Now() - start);
    const double pause = Seconds(run.Pace.Pause);
    // Whichever is slower sets the least time. At 11 s a run asks for about 5.5 pages a minute. A
    // limit of 6 is above that, so 30 cards need 29 pauses, 319 s. A limit of 3 is below it: 30
    // cards make 10 batches, the first goes at once, and the other 9 wait a minute each, 540 s.
    const double least = perMinute >= 60.0 / pause
                             ? static_cast<double>(cards - 1) * pause
                             : static_cast<double>((cards + perMinute - 1) / perMinute - 1) * 60;
    std::size_t stored = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++stored;
    }
    std::cout << cards << " new cards at the default pace (" << pause << " s), service allowing "
              << perMinute << " card pages a minute ("
              << (refusal == testing::TFakeEQSL::TRefusal::TooManyRequests ? "429 with Retry-After"
                                                                           : "slow-down page")
              << "), clock 100x:\n"
              << "  stored " << stored << ", boxes " << window.Boxes << ", refusals "
              << service.Refusals() << "\n"
              << "  run:        " << seconds << " s\n"
              << "  least time: " << least << " s\n"
              << "  ratio:      " << seconds / least << "\n";
}

// Serves only the inbox list, puts a file in place for each record, then drives the real window
// through its fields and button as a user would.
void SecondRun(std::size_t records, const fs::path& work) {
    testing::TFakeEQSL service;
    const std::vector<testing::TContact> contacts = testing::GeneratedContacts(records);
    service.SetInbox(testing::InboxExport(contacts));
    const fs::path cards = work / "all-present";
    fs::create_directories(cards);
    TQSLFields fields;
    for (const testing::TContact& contact : contacts) {
        // The name is built from the record's own line by the program's own functions, so it
        // matches the one for that record; one byte is enough for the file to exist.
        ReadQSLFields(testing::RecordLine(contact), fields);
        std::ofstream(CardFileName(cards.string(), fields, "jpg")) << "x";
    }
    const QString conf = SettingsFileName();
    // Written before the window is made: the settings are the only way this function tells it
    // where the loopback service is.
    TIniFile(conf.toStdString()).WriteString("Preferences", "ServiceRoot", service.Root());
    TFormMain form;
    form.FormCreate();
    form.show();
    const auto edit = [&](const char* name) { return form.findChild<QLineEdit*>(name); };
    edit("txtUser")->setText("AG5R");
    edit("txtPassword")->setText("secret");
    edit("txtPath")->setText(QString::fromStdString(cards.string()));
    QEventLoop finished;
    // Connected before the click, so that the end of the run is not missed. There is no timeout:
    // the loop ends only with this signal.
    QObject::connect(&form, &TFormMain::RunFinished, &finished, &QEventLoop::quit);
    const auto start = Clock::now();
    form.findChild<QPushButton*>("DownloadButton")->click();
    finished.exec();
    const double seconds = Seconds(Clock::now() - start);
    std::cout << "second run, " << records
              << " records all present, offscreen window, updates as fast as it shows them:\n"
              << "  " << static_cast<double>(records) / seconds << " records per second ("
              << seconds << " s, last status: \""
              << form.findChild<TStatusLine*>("StatusLine")->text().toStdString() << "\")\n";
    // Closed before the settings file is removed, so that anything written on closing goes with
    // it. The file must not stay, as it names a service that ends with this function.
    form.close();
    fs::remove(conf.toStdString());
}

} // namespace

int main(int argc, char* argv[]) {
    // Must come before the application object, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTarvelinApplication app(argc, argv);
    const std::size_t cards = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const std::size_t records = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
    // The process id keeps the folders of two benchmarks running at once apart.
    const fs::path work =
        fs::temp_directory_path() / ("tarvelin-bench-" + std::to_string(::getpid()));
    FirstRun(cards, work);
    // The two limits lie on either side of the default pace: with 6 the pause decides the least
    // time, with 3 the service does.
    PacedRun(30, 6, testing::TFakeEQSL::TRefusal::SlowDownPage, work);
    PacedRun(30, 3, testing::TFakeEQSL::TRefusal::TooManyRequests, work);
    SecondRun(records, work);
    fs::remove_all(work);
    // Lies beside the program and not under the work folder, so remove_all does not reach it; if
    // it is absent, nothing happens.
    fs::remove(QCoreApplication::applicationDirPath().toStdString() + "/inbox.tmp");
    return 0;
}
