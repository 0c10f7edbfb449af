// SPDX-License-Identifier: GPL-3.0-or-later
// Faults at every stage of a run must never cost a card: no partial or empty card file, every
// stored card intact, and the next run fetches exactly the missing cards.
#include "core/base/errors.h"
#include "core/run/download_run.h"
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "raw_socket.h"
#include "recording_report.h"
#include "scaled_clock.h"
#include "temp_dir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace tarvelin;
using namespace tarvelin::testing;
namespace fs = std::filesystem;

namespace {

constexpr int Cards = 5;
constexpr int ShortTimeout = 300;

TContact Contact(int i) {
    return NumberedContact("F#AULT", i, {"", "20230405", "1200", "40M", "CW"});
}
std::string Image(int i) {
    return FakeJpeg(Contact(i).Call + std::string(20000, static_cast<char>('a' + i)));
}

class FaultRun : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder);
        std::vector<TContact> contacts;
        for (int i = 0; i < Cards; ++i) {
            contacts.push_back(Contact(i));
        }
        imagePaths =
            Serve(service, contacts, [](std::size_t i) { return Image(static_cast<int>(i)); });
        window.Texts = {{TEditBox::txtUser, "AG5R"},
                        {TEditBox::txtPassword, "secret"},
                        {TEditBox::txtPath, folder.string()}};
        session.ServiceRoot = service.Root();
        session.Timeout = ShortTimeout;
    }

    // Every file in the folder is a whole card; returns which cards are there.
    std::vector<int> StoredCards() {
        std::vector<int> stored;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("tarvelin-") || name.starts_with("eqsl-")) {
                continue; // the account's lock, kept wait, collection and nights
            }
            int index = -1;
            for (int i = 0; i < Cards; ++i) {
                index = name == CardName(Contact(i)) ? i : index;
            }
            EXPECT_GE(index, 0) << "stray file " << name;
            if (index >= 0) {
                EXPECT_EQ(ReadWholeFile(entry.path()), Image(index)) << name;
                stored.push_back(index);
            }
        }
        std::sort(stored.begin(), stored.end());
        return stored;
    }

    // A clean run after the fault: it must ask for exactly the cards that are missing.
    void NextRunFetchesExactlyTheMissing(const std::vector<int>& before) {
        const std::size_t earlier = service.Requests().size();
        NewRun()->Run(window.Inputs());
        std::vector<std::string> asked;
        const auto requests = service.Requests();
        for (auto r = requests.begin() + static_cast<long>(earlier); r != requests.end(); ++r) {
            if (r->Path == "/qslcard/DisplayeQSL.cfm") {
                asked.push_back(r->Query.find("Callsign")->second);
            }
        }
        std::vector<std::string> missing;
        for (int i = 0; i < Cards; ++i) {
            if (std::find(before.begin(), before.end(), i) == before.end()) {
                missing.push_back(Contact(i).Call);
            }
        }
        EXPECT_EQ(asked, missing);
        EXPECT_EQ(StoredCards().size(), static_cast<std::size_t>(Cards));
    }

    // Retries of passing faults wait seconds by the run's clock: here they pass in moments.
    std::unique_ptr<TDownloadRun> NewRun() {
        auto run = std::make_unique<TDownloadRun>(window, session, program.Path().string() + "/",
                                                  clock, stop);
        run->Pace.Pause = TDuration(0);
        return run;
    }

    TFakeEQSL service;
    TTempDir program;
    fs::path folder = program.Path() / "cards";
    std::vector<std::string> imagePaths;
    TRecordingReport window;
    TEQSLSession session;
    TScaledClock clock{1000};
    TStopSignal stop;
};

} // namespace

TEST_F(FaultRun, ServiceFailingAtEveryStage) {
    struct Stage {
        const char* name;
        std::string path;
    };
    int faults = 0;
    for (const bool stall : {false, true}) {
        for (const Stage& stage : {Stage{"login", "/qslcard/LoginFinish.cfm"},
                                   Stage{"export page", "/qslcard/DownloadInBox.cfm"},
                                   Stage{"export file", TFakeEQSL::ExportPath},
                                   Stage{"card page", "/qslcard/DisplayeQSL.cfm"},
                                   Stage{"third image", imagePaths[2]}}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            service.SetFault(stage.path,
                             {.Body = std::string(5000, 'x'), .Stall = stall, .CutBody = !stall});
            NewRun()->Run(window.Inputs());
            ++faults;
            service.ClearFault(stage.path);
            const std::vector<int> stored = StoredCards();
            SCOPED_TRACE(std::string(stage.name) + (stall ? " silent" : " cut"));
            NextRunFetchesExactlyTheMissing(stored);
        }
    }
    EXPECT_EQ(faults, 10);
}

// Windows has no limit of a process's file size to stand in for a full disk.
#ifndef _WIN32
TEST_F(FaultRun, DiskFullWhileACardIsWritten) {
    // Cards of 20 KB do not fit: a file size limit stands in for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 10000;
    const auto run = NewRun();
    setrlimit(RLIMIT_FSIZE, &tiny);
    EXPECT_THROW(run->Run(window.Inputs()), EWriteError);
    setrlimit(RLIMIT_FSIZE, &saved);
    const std::vector<int> stored = StoredCards();
    EXPECT_TRUE(stored.empty());
    NextRunFetchesExactlyTheMissing(stored);
}
#endif

TEST_F(FaultRun, KilledInTheMiddleOfACardDownload) {
    // The run goes on in a program of its own, which is killed while the fourth image is on its
    // way.
    service.SetFault(imagePaths[3], {.Body = Image(3), .Stall = true});
    const std::string programFolder =
        program.Path().string() + static_cast<char>(fs::path::preferred_separator);
    TChildProgram child(
        {TARVELIN_DOWNLOAD_TOOL, service.Root(), "AG5R", "secret", folder.string(), programFolder});
    ASSERT_TRUE(child.Started());
    const bool reached = service.WaitForRequests(imagePaths[3], 1, 30000);
    const bool killed = child.Kill();
    ASSERT_TRUE(reached);
    EXPECT_TRUE(killed);
    service.ClearFault(imagePaths[3]);
    const std::vector<int> stored = StoredCards();
    EXPECT_EQ(stored, (std::vector<int>{0, 1, 2}));
    NextRunFetchesExactlyTheMissing(stored);
}
