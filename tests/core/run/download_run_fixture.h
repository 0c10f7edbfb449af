// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of a run share: a run against the fake service, in a program folder and a card
// folder of its own, and the nights on a calendar of the test's.
#pragma once

#include "core/base/errors.h"
#include "core/platform/file_lock.h"
#include "core/platform/files.h"
#include "core/run/download_run.h"
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "recording_report.h"
#include "refused_call.h"
#include "scaled_clock.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "virtual_clock.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#ifdef _WIN32
#include "core/platform/windows_text.h"

#include <windows.h>
#endif

using namespace tarvelin;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using namespace tarvelin::testing;
namespace fs = std::filesystem;

// No card in the folder: the account's lock and kept wait may be there.
inline bool NoCardIn(const fs::path& folder) {
    return std::none_of(fs::directory_iterator(folder), fs::directory_iterator(),
                        [](const fs::directory_entry& entry) {
                            const std::string name = entry.path().filename().string();
                            // The account's lock, kept wait, collection and nights.
                            return !name.starts_with("tarvelin-") && !name.starts_with("eqsl-");
                        });
}

class DownloadRun : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(cards);
        window.Texts = {{TEditBox::txtUser, "AG5R"},
                        {TEditBox::txtPassword, "secret"},
                        {TEditBox::txtPath, cards.string()}};
        session.ServiceRoot = service.Root();
        session.Timeout = 5000;
        run.Pace.Pause = TDuration(0);
    }

    void Serve(const std::vector<TContact>& contacts) {
        tarvelin::testing::Serve(service, contacts);
    }

    // A run in this fixture's program folder, reporting to its window, on a clock of the test's.
    TDownloadRun RunOn(TClock& runClock) {
        return TDownloadRun{window, session, program.Path().string() + "/", runClock, stop};
    }

    std::vector<std::string> Run() {
        window.Events.clear();
        run.Run(window.Inputs());
        return window.Events;
    }

    // Where the run keeps eQSL's wait for this account and card folder.
    fs::path WaitFile() const { return AccountFiles(cards.string(), "AG5R").Wait; }
    // Where it keeps the same wait for every account of the computer.
    fs::path ComputerWaitFile() const { return program.Path() / AskedWaitFileName; }
    void ForgetWaits() const {
        fs::remove(WaitFile());
        fs::remove(ComputerWaitFile());
    }

    int CardRequests() const {
        int count = 0;
        for (const auto& request : service.Requests()) {
            count += request.Path == "/qslcard/DisplayeQSL.cfm" ? 1 : 0;
        }
        return count;
    }

    TFakeEQSL service;
    TTempDir program;
    fs::path cards = program.Path() / "cards";
    TRecordingReport window;
    TEQSLSession session;
    TScaledClock clock{1000};
    TStopSignal stop;
    TDownloadRun run{window, session, program.Path().string() + "/", clock, stop};
};

// The folders of a path, made one by one; on Windows in the extended form, since the plain calls
// that make them stop at 248 characters.
inline void MakeFolders(const std::string& path) {
#ifdef _WIN32
    for (std::size_t end = path.find('\\', 3); end != std::string::npos;
         end = path.find('\\', end + 1)) {
        ::CreateDirectoryW(platform::WidePath(path.substr(0, end)).c_str(), nullptr);
    }
    ::CreateDirectoryW(platform::WidePath(path).c_str(), nullptr);
#else
    fs::create_directories(path);
#endif
}

// The folder's files and then the folders up to base, which the test's temporary folder may not
// reach on Windows.
inline void RemoveFolders(const std::string& base, std::string path) {
    platform::ForEachName(path, [&](std::string_view name) {
        platform::RemoveFile(path + platform::PathSeparator + std::string(name));
    });
    for (; path.size() > base.size(); path.resize(path.find_last_of(platform::PathSeparator))) {
#ifdef _WIN32
        ::RemoveDirectoryW(platform::WidePath(path).c_str());
#else
        fs::remove(path);
#endif
    }
}

inline std::string ReadByPath(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = platform::OpenByPath(path, "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, got);
        }
        std::fclose(file);
    }
    return bytes;
}

// The events of a run over contacts: the stages, the range, then for every card its status, the
// bar's new position and its repaint, and the "already exists" text for the cards kept.
inline std::vector<std::string> ExpectedRun(const std::vector<TContact>& contacts, int barBefore,
                                            const std::vector<bool>& kept) {
    const std::string count = std::to_string(contacts.size());
    std::vector<std::string> events = {"status:Login to eQSL site...",
                                       "status:Login to eQSL site...[OK]",
                                       "status:Generating your Inbox file...",
                                       "status:Generating your Inbox file...[OK]",
                                       "status:Starting download QSLs...",
                                       "status:Starting download QSLs...",
                                       "status:Starting download " + count + " QSLs...",
                                       "min:0",
                                       "max:" + count};
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const int position =
            std::min(barBefore + static_cast<int>(i) + 1, static_cast<int>(contacts.size()));
        events.push_back("status:Download QSL from " + contacts[i].Call + "  (" +
                         std::to_string(i + 1) + "/" + count + ")...");
        events.push_back("step:" + std::to_string(position));
        if (kept[i]) {
            events.push_back("status:QSL from " + contacts[i].Call +
                             " already exists. No download.");
        }
    }
    return events;
}

inline bool IsBox(const std::string& event) {
    return event.starts_with("box:");
}

// From the moment the run shows a status on, this computer no longer trusts the service's
// certificate, as when the service changes to a certificate of an authority the computer lacks.
class TTrustLostAt : public TRecordingReport {
  public:
    TTrustLostAt(TEQSLSession& session, std::string status)
        : session_(session), status_(std::move(status)) {}
    void Messages(const std::string& MyText, TStatusKind kind) override {
        TRecordingReport::Messages(MyText, kind);
        if (MyText == status_) {
            session_.CAFile = TestCertificate("other-ca.pem");
        }
    }

  private:
    TEQSLSession& session_;
    std::string status_;
};

// Tells a test on another thread that the run has shown a status.
class TStatusWatch : public TRecordingReport {
  public:
    void Messages(const std::string& MyText, TStatusKind kind) override {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            TRecordingReport::Messages(MyText, kind);
        }
        changed_.notify_all();
    }
    bool WaitFor(const std::string& status) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10), [&] {
            return std::find(Events.begin(), Events.end(), "status:" + status) != Events.end();
        });
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
};

inline std::vector<std::string> Boxes(const std::vector<std::string>& events) {
    std::vector<std::string> boxes;
    std::copy_if(events.begin(), events.end(), std::back_inserter(boxes), IsBox);
    return boxes;
}

// An HTTP date, as a Retry-After may carry one.
inline std::string HttpDate(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // gmtime: Windows has no gmtime_r, and the test asks from one thread.
    const std::tm utc = *std::gmtime(&seconds);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

inline std::string SecondsText(std::chrono::system_clock::time_point time) {
    return std::to_string(
               std::chrono::ceil<std::chrono::seconds>(time.time_since_epoch()).count()) +
           "\n";
}

// From the moment the run shows a card's status on, the account's password is another, as when
// the user changes it on eQSL's site during a night's run.
class TPasswordChangedAt : public TRecordingReport {
  public:
    TPasswordChangedAt(TFakeEQSL& service, std::string call)
        : service_(service), call_(std::move(call)) {}
    void Messages(const std::string& MyText, TStatusKind kind) override {
        TRecordingReport::Messages(MyText, kind);
        if (MyText.find(call_) != std::string::npos) {
            service_.SetAccount("AG5R", "changed", true);
        }
    }

  private:
    TFakeEQSL& service_;
    std::string call_;
};

// Nights on a wall clock of the test's, the first at 02:30 UTC on 18 December 2026.
class DownloadNights : public DownloadRun {
  protected:
    void SetUp() override {
        DownloadRun::SetUp();
        clock.Calendar = &wall;
    }

    // The export pages asked for from request from on: RcvdSince's value, or "whole".
    std::vector<std::string> ExportsAsked(std::size_t from) const {
        std::vector<std::string> asked;
        const auto requests = service.Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            if (requests[i].Path == "/qslcard/DownloadInBox.cfm") {
                const auto since = requests[i].Query.find("RcvdSince");
                asked.push_back(since == requests[i].Query.end() ? "whole" : since->second);
            }
        }
        return asked;
    }
    std::vector<std::string> PathsAsked(std::size_t from) const {
        std::vector<std::string> paths;
        const auto requests = service.Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            paths.push_back(requests[i].Path);
        }
        return paths;
    }
    std::vector<std::string> Collected() const {
        TInboxCollection collection;
        EXPECT_EQ(
            collection.Read((fs::path(AccountFiles(cards.string(), "AG5R").Collection)).string()),
            TInboxCollection::TRead::Read);
        return collection.Records();
    }

    TWallTime wall = TWallTime(std::chrono::seconds(1797561000));
    const std::chrono::hours day{24};
};

// Turns the login's answer to the next of answers at every wait the run begins, and raises the
// stop after a number of requests, so that a run that would never end fails instead of hanging.
// Nothing in the list: the login as the service gives it.
class TLoginAnswersInTurn : public TRecordingReport {
  public:
    TLoginAnswersInTurn(TFakeEQSL& service, std::vector<std::optional<TFakeEQSL::TFault>> answers,
                        TStopSignal& stop)
        : service_(service), answers_(std::move(answers)), stop_(stop) {
        Answer(answers_[0]);
    }
    void Messages(const std::string& MyText, TStatusKind kind) override {
        TRecordingReport::Messages(MyText, kind);
        if (kind == TStatusKind::WaitBegins) {
            Answer(answers_[++turns_ % answers_.size()]);
            if (turns_ == 200) {
                stop_.Raise();
            }
        }
    }
    int Turns() const { return turns_; }
    static constexpr const char* Login = "/qslcard/LoginFinish.cfm";

  private:
    void Answer(const std::optional<TFakeEQSL::TFault>& answer) {
        if (answer) {
            service_.SetFault(Login, *answer);
        } else {
            service_.ClearFault(Login);
        }
    }

    TFakeEQSL& service_;
    std::vector<std::optional<TFakeEQSL::TFault>> answers_;
    TStopSignal& stop_;
    int turns_ = 0;
};
