// SPDX-License-Identifier: GPL-3.0-or-later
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
bool NoCardIn(const fs::path& folder) {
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

// A user's folders often hold letters beyond ASCII (on Windows the home folder carries the user's
// name): the lock, the inbox file, the cards and the look for cards already there all go by the
// whole UTF-8 path.
TEST(DownloadRunFolders, NamesBeyondAsciiLoseNothing) {
    TTempDir base;
    const std::u8string basePath = base.Path().u8string();
    const std::string sep(1, platform::PathSeparator);
    const std::string programFolder =
        std::string(basePath.begin(), basePath.end()) + sep + "Jos\xc3\xa9 \xe2\x82\xac" + sep;
    const std::string cards = programFolder + "QSL \xc3\xb1\xe6\x97\xa5";
    fs::create_directories(platform::Utf8Path(cards));
    TFakeEQSL service;
    const auto contacts = GeneratedContacts(3);
    Serve(service, contacts);
    TRecordingReport window;
    window.Texts = {
        {TEditBox::txtUser, "AG5R"}, {TEditBox::txtPassword, "secret"}, {TEditBox::txtPath, cards}};
    TEQSLSession session;
    session.ServiceRoot = service.Root();
    TScaledClock clock{1000};
    TStopSignal stop;
    TDownloadRun run{window, session, programFolder, clock, stop};
    run.Pace.Pause = TDuration(0);
    run.Run(window.Inputs());
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(platform::Utf8Path(cards + sep + CardName(c))), FakeJpeg(c.Call))
            << c.Call;
    }
    EXPECT_TRUE(platform::IsFile(programFolder + "inbox.tmp"));
    const std::size_t asked = service.Requests().size();
    run.Run(window.Inputs());
    for (std::size_t i = asked; i < service.Requests().size(); ++i) {
        EXPECT_NE(service.Requests()[i].Path, "/qslcard/DisplayeQSL.cfm") << "fetched again";
    }
}

namespace {

// The folders of a path, made one by one; on Windows in the extended form, since the plain calls
// that make them stop at 248 characters.
void MakeFolders(const std::string& path) {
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
void RemoveFolders(const std::string& base, std::string path) {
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

std::string ReadByPath(const std::string& path) {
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

} // namespace

// Windows' plain file calls stop at 260 characters: a card folder deeper than that, typed with
// either separator, gets its cards all the same, and finds them there on the next run.
TEST(DownloadRunFolders, AFolderBeyondWindowsPlainPathLimit) {
    TTempDir base;
    const std::string sep(1, platform::PathSeparator);
    std::string cards = base.Path().string();
    while (cards.size() <= 300) {
        cards += sep + std::string(40, 'd');
    }
    MakeFolders(cards);
    std::string typed = cards;
    std::replace(typed.begin(), typed.end(), platform::PathSeparator, '/');
    TFakeEQSL service;
    const auto contacts = GeneratedContacts(3);
    Serve(service, contacts);
    TRecordingReport window;
    window.Texts = {
        {TEditBox::txtUser, "AG5R"}, {TEditBox::txtPassword, "secret"}, {TEditBox::txtPath, typed}};
    TEQSLSession session;
    session.ServiceRoot = service.Root();
    TScaledClock clock{1000};
    TStopSignal stop;
    TDownloadRun run{window, session, base.Path().string() + sep, clock, stop};
    run.Pace.Pause = TDuration(0);
    run.Run(window.Inputs());
    for (const TContact& c : contacts) {
        const std::string card = cards + sep + CardName(c);
        ASSERT_GT(card.size(), 330u);
        EXPECT_EQ(ReadByPath(card), FakeJpeg(c.Call)) << c.Call;
    }
    const std::size_t asked = service.Requests().size();
    run.Run(window.Inputs());
    for (std::size_t i = asked; i < service.Requests().size(); ++i) {
        EXPECT_NE(service.Requests()[i].Path, "/qslcard/DisplayeQSL.cfm") << "fetched again";
    }
    RemoveFolders(base.Path().string(), cards);
}

TEST_F(DownloadRun, InputChecksStopAtTheFirstFailure) {
    const std::string file = program.Write("not-a-folder", "x");
    struct Case {
        std::string user, password, path;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {.user = "",
         .password = "",
         .path = "",
         .events = {"box:Please, enter your eQSL user.", "focus:txtUser"}},
        {.user = "AG5R",
         .password = "",
         .path = "",
         .events = {"box:Please, enter your eQSL password.", "focus:txtPassword"}},
        {.user = "AG5R",
         .password = "pw",
         .path = "",
         .events = {"box:Please, enter a path where download your QSL cards.", "focus:txtPath"}},
        {.user = "AG5R",
         .password = "pw",
         .path = "   ",
         .events = {"box:The path does not exist. Please, check it", "focus:txtPath"}},
        {.user = "AG5R",
         .password = "pw",
         .path = file,
         .events = {"box:The path does not exist. Please, check it", "focus:txtPath"}},
    };
    for (const Case& c : cases) {
        window.Texts = {{TEditBox::txtUser, c.user},
                        {TEditBox::txtPassword, c.password},
                        {TEditBox::txtPath, c.path}};
        EXPECT_EQ(Run(), c.events) << c.user << "|" << c.password << "|" << c.path;
    }
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_EQ(run.User, "");
}

TEST_F(DownloadRun, ServiceFailuresEndTheRunWithTheirBox) {
    const std::vector<std::string> login = {"status:Login to eQSL site..."};
    const std::vector<std::string> exported = {"status:Login to eQSL site...",
                                               "status:Login to eQSL site...[OK]",
                                               "status:Generating your Inbox file..."};
    std::vector<std::string> expected = login;
    expected.insert(expected.end(),
                    {"box:You entered an incorrect User or Password.", "focus:txtUser"});
    window.Texts[TEditBox::txtPassword] = "wrong";
    EXPECT_EQ(Run(), expected);

    window.Texts[TEditBox::txtPassword] = "secret";
    service.SetFault("/qslcard/DownloadInBox.cfm", {.Body = "<html>Maintenance</html>"});
    expected = exported;
    expected.insert(expected.end(), {"box:I cant generate your Inbox.", "focus:txtUser"});
    EXPECT_EQ(Run(), expected);

    service.SetFault("/qslcard/DownloadInBox.cfm",
                     {.Body = "<LI><A HREF=\"gone.txt\">.TXT file</A>"});
    expected = exported;
    expected.insert(expected.end(),
                    {"status:Generating your Inbox file...[OK]", "status:Starting download QSLs...",
                     "box:I cant download your Inbox.", "focus:txtUser"});
    EXPECT_EQ(Run(), expected);
    EXPECT_FALSE(fs::exists(program.Path() / "inbox.tmp"));

    // Locked boxes take no focus: the box is the whole report.
    window.Locked = true;
    expected.pop_back();
    EXPECT_EQ(Run(), expected);
}

TEST_F(DownloadRun, EmptyInboxEndsSilently) {
    Serve({});
    const auto events = Run();
    EXPECT_EQ(events.back(), "status:Starting download QSLs...");
    EXPECT_EQ(events.size(), 6u);
    EXPECT_TRUE(fs::exists(program.Path() / "inbox.tmp"));
    EXPECT_EQ(window.Progress.Max(), 100);
}

// The events of a run over contacts: the stages, the range, then for every card its status, the
// bar's new position and its repaint, and the "already exists" text for the cards kept.
std::vector<std::string> ExpectedRun(const std::vector<TContact>& contacts, int barBefore,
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

TEST_F(DownloadRun, TwelveCardsThenTenOfTwelvePresent) {
    const auto contacts = GeneratedContacts(12);
    Serve(contacts);
    window.Progress.StepBy(3);
    EXPECT_EQ(Run(), ExpectedRun(contacts, 3, std::vector<bool>(12, false)));
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
    EXPECT_EQ(run.QSLCount, 12);
    EXPECT_EQ(CardRequests(), 12);

    // Ten of them kept, two gone: a second run in the same program start goes over those two
    // alone, the status line and the bar counting them, and the bar starts where the first run
    // left it, held to the new range.
    fs::remove(cards / CardName(contacts[3]));
    fs::remove(cards / CardName(contacts[11]));
    window.Progress.SetMax(10);
    EXPECT_EQ(Run(), ExpectedRun({contacts[3], contacts[11]}, 10, {false, false}));
    EXPECT_EQ(window.Progress.Position(), 2);
    EXPECT_EQ(run.Tally().AlreadyThere, 10);
    EXPECT_EQ(CardRequests(), 14);
    EXPECT_TRUE(fs::exists(cards / CardName(contacts[3])));
}

// Records that share a card name are one card: asked for once, stored or failed once, and
// counted once, so that the last line's counts add up to the cards.
TEST_F(DownloadRun, OddRecordsSameNamesAndFailedCards) {
    const TContact first{"Q1XYZ/P", "20120315", "093015", "20M", "SSB"};
    const TContact dateless{"AB1C", "", "1200", "2M/70CM", "FM"};
    const TContact nocard{"NOCARD", "20200101", "0000", "10M", "CW"};
    service.SetInbox(InboxExport({first, first, dateless, nocard, nocard}));
    service.AddCard({"Q1XYZ-P", "2012-03-15 09:30:00.0", "20M", "SSB", FakeJpeg("q")});
    service.AddCard({"AB1C", "2012-03-15 12:00:00.0", "2M/70CM", "FM", FakeJpeg("ab")});
    const auto events = Run();
    EXPECT_TRUE(fs::exists(cards / "Q1XYZ-P_20120315_093015_20M_SSB.jpg"));
    EXPECT_TRUE(fs::exists(cards / "AB1C_20120315_1200_2M-70CM_FM.jpg"));
    const std::string failed =
        "box:I cant download " + service.Root() +
        "/qslcard/DisplayeQSL.cfm?Callsign=NOCARD&VisitorCallsign=AG5R&QSODate=2020-01-01%2000:00:"
        "00.0&Band=10M&Mode=CW";
    EXPECT_EQ(std::count(events.begin(), events.end(), failed), 1);
    EXPECT_EQ(window.Progress.Position(), 3);
    // The page without the card's image is asked again after a new login, once, and the second
    // record of that card asks nothing.
    EXPECT_EQ(CardRequests(), 4);
    EXPECT_EQ(service.Logins(), 2);
    const TRunTally tally = run.Tally();
    EXPECT_EQ(tally.Stored, 2);
    EXPECT_EQ(tally.AlreadyThere, 0);
    EXPECT_EQ(tally.Failed, 1);
    EXPECT_EQ(tally.StillToFetch, 0);

    // The next run: two cards there, the failed one asked for once again.
    const auto again = Run();
    const TRunTally next = run.Tally();
    EXPECT_EQ(next.AlreadyThere, 2);
    EXPECT_EQ(next.Failed, 1);
    EXPECT_EQ(next.Stored + next.AlreadyThere + next.Failed + next.StillToFetch, 3);
    EXPECT_EQ(CardRequests(), 6);
}

TEST_F(DownloadRun, ListIndexErrorEndsTheRunAndKeepsEarlierCards) {
    const auto contacts = GeneratedContacts(3);
    std::string adif = InboxExport(contacts);
    adif.insert(adif.find(RecordLine(contacts[2])), "<CALL:4>AB1C<BAND:3>\r\n");
    service.SetInbox(adif);
    AddCards(service, contacts);
    EXPECT_THAT([&] { Run(); }, ThrowsMessage<EListError>(StrEq("List index (3) out of bounds")));
    EXPECT_TRUE(fs::exists(cards / CardName(contacts[0])));
    EXPECT_TRUE(fs::exists(cards / CardName(contacts[1])));
    EXPECT_FALSE(fs::exists(cards / CardName(contacts[2])));

    // eQSL put the record right: the bad one kept from the night before stops nothing.
    service.SetInbox(InboxExport(contacts));
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_TRUE(fs::exists(cards / CardName(contacts[2])));
}

TEST_F(DownloadRun, CardFileThatCannotBeCreatedEndsTheRun) {
    const auto contacts = GeneratedContacts(2);
    Serve(contacts);
    // A folder standing under the card's name: the card cannot be stored there.
    fs::create_directories(cards / CardName(contacts[0]) / "in-the-way");
    EXPECT_THAT([&] { Run(); },
                ThrowsMessage<EFOpenError>(StrEq("Unable to open file \"" +
                                                 (cards / CardName(contacts[0])).string() + "\"")));
    EXPECT_EQ(CardRequests(), 1);
}

namespace {

bool IsBox(const std::string& event) {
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

} // namespace

// A certificate this computer does not trust is said as such at whatever stage it comes, never as
// a wrong password, and ends the run at once: no wait makes it trusted. Nothing reaches the
// service once it is not trusted.
TEST_F(DownloadRun, ACertificateThatIsNotTrustedIsSaidAsSuchAtEveryStage) {
    TFakeEQSL secure(true);
    const auto contacts = GeneratedContacts(3);
    tarvelin::testing::Serve(secure, contacts);
    const std::string card = "status:Download QSL from " + contacts[0].Call + "  (1/3)...";
    struct Case {
        const char* name;
        std::string root;
        const char* caFile;     // trusted at the start
        std::string trustLost;  // the status from which on the certificate is not trusted
        std::string lastStatus; // the status the box comes after
        std::size_t requests;   // the requests that reached the service
    };
    for (const Case& c : {
             Case{.name = "login, unknown authority",
            .root = secure.Root(),
            .caFile = "other-ca.pem",
            .lastStatus = "status:Login to eQSL site..."},
             Case{.name = "login, another host's certificate",
             .root = "https://127.0.0.1:" + ParseAddress(secure.Root())->Port,
             .caFile = "ca.pem",
             .lastStatus = "status:Login to eQSL site..."},
             Case{.name = "export page",
             .root = secure.Root(),
             .caFile = "ca.pem",
             .trustLost = "Login to eQSL site...[OK]",
             .lastStatus = "status:Generating your Inbox file...",
             .requests = 1},
             Case{.name = "export file",
             .root = secure.Root(),
             .caFile = "ca.pem",
             .trustLost = "Generating your Inbox file...[OK]",
             .lastStatus = "status:Starting download QSLs...",
             .requests = 2},
             Case{.name = "card",
             .root = secure.Root(),
             .caFile = "ca.pem",
             .trustLost = "Starting download 3 QSLs...",
             .lastStatus = card,
             .requests = 3},
         }) {
        session.ServiceRoot = c.root;
        session.CAFile = TestCertificate(c.caFile);
        TTrustLostAt shown(session, c.trustLost);
        shown.Texts = window.Texts;
        TVirtualClock runTime;
        TDownloadRun untrusted{shown, session, program.Path().string() + "/", runTime, stop};
        const std::size_t before = secure.Requests().size();
        EXPECT_EQ(untrusted.Run(shown.Inputs()), TRunEnd::Untrusted) << c.name;
        EXPECT_EQ(secure.Requests().size() - before, c.requests) << c.name;
        EXPECT_EQ(runTime.Now(), TTime{}) << c.name; // not a moment waited for a retry
        ASSERT_GE(shown.Events.size(), 2u) << c.name;
        EXPECT_EQ(shown.Events.back(), "box:" + Msg(TMsg::UntrustedCertificate)) << c.name;
        EXPECT_EQ(shown.Events.end()[-2], c.lastStatus) << c.name;
        EXPECT_EQ(std::count_if(shown.Events.begin(), shown.Events.end(), IsBox), 1) << c.name;
    }
    EXPECT_TRUE(NoCardIn(cards));
}

// Within the limit every card arrives, without a box; past it the run waits as asked.
TEST_F(DownloadRun, ARateLimitedServiceGetsEveryCardAtItsPace) {
    for (const auto refusal :
         {TFakeEQSL::TRefusal::TooManyRequests, TFakeEQSL::TRefusal::SlowDownPage}) {
        TFakeEQSL limited;
        const auto contacts = GeneratedContacts(12);
        tarvelin::testing::Serve(limited, contacts);
        TVirtualClock serviceTime;
        limited.SetCardPageLimit(3, refusal, serviceTime);
        session.ServiceRoot = limited.Root();
        TDownloadRun paced = RunOn(serviceTime);
        fs::remove_all(cards);
        fs::create_directories(cards);
        window.Events.clear();
        paced.Run(window.Inputs());
        const auto& events = window.Events;
        EXPECT_EQ(std::count_if(events.begin(), events.end(), IsBox), 0);
        for (const TContact& c : contacts) {
            EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
        }
        EXPECT_LE(limited.Refusals(), 3);
        EXPECT_NE(std::find_if(events.begin(), events.end(),
                               [](const std::string& e) {
                                   return e.starts_with(
                                       "status:eQSL asked to slow down. Next QSL in ");
                               }),
                  events.end());
        // No closing text: the last card's own status stands, whether it was refused first or
        // not.
        const auto lastStatus = std::find_if(
            events.rbegin(), events.rend(), [](const auto& e) { return e.starts_with("status:"); });
        ASSERT_NE(lastStatus, events.rend());
        EXPECT_EQ(*lastStatus, "status:Download QSL from " + contacts.back().Call + "  (12/12)...");
        EXPECT_EQ(window.TimesLeft.front(), std::chrono::seconds(12 * 11));
        EXPECT_EQ(window.TimesLeft.back(), std::nullopt);
        window.TimesLeft.clear();
    }
}

TEST_F(DownloadRun, WhatAKilledRunLeftHalfWrittenIsRemoved) {
    Serve(GeneratedContacts(1));
    const std::string leftover = ".tarvelin-0123456789abcdef.part";
    const std::string live = ".tarvelin-fedcba9876543210.part";
    for (const fs::path& folder : {program.Path(), cards}) {
        std::ofstream(folder / leftover) << "half a card";
        fs::last_write_time(folder / leftover,
                            fs::file_time_type::clock::now() - std::chrono::hours(2));
        std::ofstream(folder / live) << "being written";
        std::ofstream(folder / "notes.part") << "the user's";
        std::ofstream(folder / ".tarvelin-short.part") << "not ours";
    }
    Run();
    for (const fs::path& folder : {program.Path(), cards}) {
        EXPECT_FALSE(fs::exists(folder / leftover)) << folder;
        EXPECT_TRUE(fs::exists(folder / "notes.part")) << folder;
        EXPECT_TRUE(fs::exists(folder / ".tarvelin-short.part")) << folder;
    }
    // A temporary that is being written stays: in the card folder another copy of the program
    // may be writing it, beside the inbox file the window may be saving its settings.
    EXPECT_TRUE(fs::exists(program.Path() / live));
    EXPECT_TRUE(fs::exists(cards / live));
}

TEST_F(DownloadRun, ALockFileThatCannotBeMadeIsNoOtherRun) {
    Serve(GeneratedContacts(1));
    // A folder in the lock file's place cannot be opened, even by the superuser the tests may run
    // as: it stands in for a program folder without write access.
    fs::create_directory(program.Path() / "tarvelin.lock");
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::NoLock);
    ASSERT_EQ(window.Events.size(), 1u);
    EXPECT_THAT(window.Events[0],
                ::testing::StartsWith("box:Tarvelin cannot write in its program folder ("));
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(DownloadRun, OneRunAtATimePerProgramFolder) {
    Serve(GeneratedContacts(1));
    const platform::TFileLock other((program.Path() / "tarvelin.lock").string());
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Busy);
    EXPECT_EQ(window.Events, (std::vector<std::string>{"box:Another download is running from this "
                                                       "program folder: wait until it ends."}));
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(DownloadRun, StopEndsAStalledExchangeAndTheNextRunFetchesTheRest) {
    const auto contacts = GeneratedContacts(3);
    Serve(contacts);
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    session.Timeout = 60000;
    TRunEnd end = TRunEnd::Done;
    std::thread worker([&] { end = run.Run(window.Inputs()); });
    ASSERT_TRUE(service.WaitForRequests("/qslcard/DisplayeQSL.cfm", 1, 10000));
    const auto stopped = std::chrono::steady_clock::now();
    stop.Raise();
    worker.join();
    EXPECT_EQ(end, TRunEnd::Stopped);
    // The stop, not the exchange's own timeout, ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped,
              std::chrono::milliseconds(session.Timeout) / 2);
    EXPECT_EQ(window.Events.back(), "status:Stopped: 0 QSLs stored, 3 still to fetch.");
    EXPECT_TRUE(NoCardIn(cards));

    service.ClearFault("/qslcard/DisplayeQSL.cfm");
    stop.Reset();
    Run();
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
}

namespace {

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

} // namespace

TEST_F(DownloadRun, StopEndsAConnectToAHostThatDoesNotAnswer) {
    TDeafPort deaf;
    session.ServiceRoot = deaf.Root();
    session.Timeout = 60000;
    TStatusWatch watch;
    watch.Texts = window.Texts;
    TDownloadRun connecting{watch, session, program.Path().string() + "/", clock, stop};
    std::thread worker([&] { connecting.Run(watch.Inputs()); });
    // The connect follows, and would last the whole minute of the timeout.
    ASSERT_TRUE(watch.WaitFor("Login to eQSL site..."));
    stop.Raise();
    const auto stopped = std::chrono::steady_clock::now();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped,
              std::chrono::milliseconds(session.Timeout) / 2);
    EXPECT_EQ(watch.Events, (std::vector<std::string>{"status:Login to eQSL site...",
                                                      "status:Download stopped."}));
}

TEST_F(DownloadRun, TheServiceGoingAwayIsOneMessage) {
    auto vanishing = std::make_unique<TFakeEQSL>();
    // Enough cards that the run cannot fetch them all while the service is still going: on a
    // busy machine its stop takes a while, and it answers until then.
    const auto contacts = GeneratedContacts(20);
    tarvelin::testing::Serve(*vanishing, contacts);
    session.ServiceRoot = vanishing->Root();
    TVirtualClock runTime;
    TDownloadRun awaited = RunOn(runTime);
    TRunEnd end = TRunEnd::Done;
    std::thread worker([&] { end = awaited.Run(window.Inputs()); });
    ASSERT_TRUE(vanishing->WaitForRequests("/qslcard/DisplayeQSL.cfm", 3, 10000));
    vanishing.reset();
    const TTime away = runTime.Now();
    worker.join();
    EXPECT_LT(runTime.Now() - away, std::chrono::minutes(2) + std::chrono::seconds(30));
    EXPECT_EQ(end, TRunEnd::Unreachable);
    long stored = 0;
    for (const TContact& c : contacts) {
        stored += fs::exists(cards / CardName(c)) ? 1 : 0;
    }
    EXPECT_GE(stored, 2);
    std::vector<std::string> boxes;
    std::copy_if(window.Events.begin(), window.Events.end(), std::back_inserter(boxes), IsBox);
    EXPECT_EQ(boxes,
              std::vector<std::string>{
                  "box:" + ServiceUnreachableMessage(static_cast<long>(contacts.size()) - stored)});
}

TEST_F(DownloadRun, ACardThatIsAlwaysCutIsOneFailedCardAndTheRunGoesOn) {
    const auto contacts = GeneratedContacts(5);
    const std::string stubborn = tarvelin::testing::Serve(service, contacts, [&](std::size_t i) {
        return FakeJpeg(contacts[i].Call + std::string(4000, 'x'));
    })[1];
    service.SetFault(stubborn, {.Body = FakeJpeg("cut"), .CutBody = true});
    // The retries' waits, not the exchanges, decide how often the card is asked for.
    TVirtualClock runTime;
    TDownloadRun retrying = RunOn(runTime);
    retrying.Pace.Pause = TDuration(0);
    retrying.Run(window.Inputs());
    const auto& events = window.Events;
    std::vector<std::string> boxes;
    std::copy_if(events.begin(), events.end(), std::back_inserter(boxes), IsBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], ::testing::StartsWith(
                              "box:I cant download " + service.Root() +
                              "/qslcard/DisplayeQSL.cfm?Callsign=" + contacts[1].Call + "&"));
    for (const TContact& c : contacts) {
        EXPECT_EQ(fs::exists(cards / CardName(c)), c.Call != contacts[1].Call) << c.Call;
    }
    const TRunTally tally = retrying.Tally();
    EXPECT_EQ(tally.Stored, 4);
    EXPECT_EQ(tally.Failed, 1);
    EXPECT_EQ(tally.StillToFetch, 0); // the failed card counts once, as failed
    // Tried again a few times, then given up: never asked for again and again.
    EXPECT_EQ(CardRequests(), 4 + 5);
}

// Only a whole export is an inbox: anything else is the export's box, the earlier inbox stays and
// no card is asked for. (An answer that breaks off before its announced length is a cut exchange,
// tried again: see the stages' faults.)
TEST_F(DownloadRun, ExportsThatAreNoWholeInbox) {
    run.WholeInbox = true; // every run asks for the export these cases break
    const auto contacts = GeneratedContacts(5);
    Serve(contacts);
    const std::string whole = InboxExport(contacts);
    const std::string cutInARecord = whole.substr(0, whole.find(RecordLine(contacts[3])) + 20);
    struct Case {
        const char* name;
        TFakeEQSL::TFault fault;
    };
    const std::vector<Case> cases = {
        {.name = "an error page with status 200",
         .fault = {.Body = "<html><body>Error: the export failed</body></html>"}},
        {.name = "an error status", .fault = {.Status = 404, .Body = whole}},
        {.name = "cut by a clean close, without a length",
         .fault = {.Body = whole, .CutBody = true, .NoLength = true}},
        {.name = "cut in the middle of a record",
         .fault = {.Body = cutInARecord, .NoLength = true}},
    };
    const std::string earlier = program.Write("inbox.tmp", "the earlier inbox");
    for (const Case& c : cases) {
        service.SetFault(TFakeEQSL::ExportPath, c.fault);
        const auto events = Run();
        ASSERT_GE(events.size(), 2u) << c.name;
        EXPECT_EQ(events[events.size() - 2], "box:I cant download your Inbox.") << c.name;
        EXPECT_EQ(ReadWholeFile(earlier), "the earlier inbox") << c.name;
        EXPECT_EQ(CardRequests(), 0) << c.name;
    }
    // A whole export without a length, and an inbox with nothing but its header: both read.
    service.SetFault(TFakeEQSL::ExportPath, {.Body = whole, .NoLength = true});
    const auto events = Run();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), IsBox), 0);
    EXPECT_EQ(run.QSLCount, 5);
    service.SetFault(TFakeEQSL::ExportPath, {.Body = InboxExport({}), .NoLength = true});
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(run.QSLCount, 0);
    EXPECT_EQ(ReadWholeFile(earlier), InboxExport({}));
}

// Two copies of the program (two program folders) on one call sign and card folder: while one
// fetches, the other says so and asks nothing, so that their paces never add up at eQSL.
TEST_F(DownloadRun, TwoProgramFoldersOnOneAccountAndCardFolderRunOneAtATime) {
    const auto contacts = GeneratedContacts(40);
    Serve(contacts);
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    // The other copy's session is its own, made before this copy's run changes its cookies.
    TEQSLSession otherSession = session;
    TRunEnd end = TRunEnd::Stopped;
    std::thread first([&] { end = run.Run(window.Inputs()); });
    ASSERT_TRUE(service.WaitForRequests("/qslcard/DisplayeQSL.cfm", 1, 10000));
    TTempDir otherProgram;
    TRecordingReport otherWindow;
    otherWindow.Texts = window.Texts;
    TStopSignal otherStop;
    TDownloadRun other{otherWindow, otherSession, otherProgram.Path().string() + "/", clock,
                       otherStop};
    const std::size_t asked = service.Requests().size();
    EXPECT_EQ(other.Run(otherWindow.Inputs()), TRunEnd::Busy);
    EXPECT_EQ(otherWindow.Events,
              std::vector<std::string>{"box:" + Msg(TMsg::AnotherRunOfAccount)});
    EXPECT_EQ(service.Requests().size(), asked);
    service.ClearFault("/qslcard/DisplayeQSL.cfm");
    first.join();
    EXPECT_EQ(end, TRunEnd::Done);
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
    for (const auto& entry : fs::directory_iterator(cards)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tarvelin-")) << entry.path();
    }
}

namespace {

std::vector<std::string> Boxes(const std::vector<std::string>& events) {
    std::vector<std::string> boxes;
    std::copy_if(events.begin(), events.end(), std::back_inserter(boxes), IsBox);
    return boxes;
}

// An HTTP date, as a Retry-After may carry one.
std::string HttpDate(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // gmtime: Windows has no gmtime_r, and the test asks from one thread.
    const std::tm utc = *std::gmtime(&seconds);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

} // namespace

// A slow-down page is a refusal even when it shows the site's logo; a page of many image lines
// costs a few requests, each at the pace.
TEST_F(DownloadRun, CardPagesThatRefuseOrHoldManyImages) {
    const auto contacts = GeneratedContacts(2);
    const std::vector<std::string> images = tarvelin::testing::Serve(service, contacts);
    service.SetFault("/qslcard/DisplayeQSL.cfm",
                     {.Body = "<p>Slow down! Too many queries</p>\r\n"
                              "<img src=\"/images/logo.jpg\" alt=\"\" />\r\n",
                      .Times = 1});
    for (int i = 0; i < 299; ++i) {
        service.AddCard({contacts[1].Call, CardQSODate(contacts[1]), contacts[1].Band,
                         contacts[1].Mode, FakeJpeg("extra")});
    }
    TVirtualClock runTime;
    service.SetCardPageLimit(1000, TFakeEQSL::TRefusal::TooManyRequests, runTime);
    TDownloadRun paced = RunOn(runTime);
    paced.Pace.Pause = std::chrono::seconds(11);
    EXPECT_EQ(paced.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ReadWholeFile(cards / CardName(contacts[0])), FakeJpeg(contacts[0].Call));
    std::vector<TTime> asked;
    for (const auto& request : service.Requests()) {
        EXPECT_NE(request.Path, "/images/logo.jpg");
        if (request.Path.starts_with("/CFFileServlet/") && request.Path != images[0]) {
            asked.push_back(request.Time);
        }
    }
    // The second card's page lists 300 image lines: four are asked for, one pause apart.
    ASSERT_EQ(asked.size(), 4u);
    for (std::size_t i = 1; i < asked.size(); ++i) {
        EXPECT_GE(asked[i] - asked[i - 1], std::chrono::seconds(11));
    }
}

namespace {

std::string SecondsText(std::chrono::system_clock::time_point time) {
    return std::to_string(
               std::chrono::ceil<std::chrono::seconds>(time.time_since_epoch()).count()) +
           "\n";
}

} // namespace

// A Retry-After beyond an hour, as seconds or as a date: the run ends at once with one message,
// and a run started again before that time asks nothing at all.
TEST_F(DownloadRun, ALongRetryAfterIsAPromiseAcrossRuns) {
    const auto contacts = GeneratedContacts(3);
    tarvelin::testing::Serve(service, contacts);
    for (const std::string& retryAfter :
         {std::string("7200"),
          HttpDate(std::chrono::system_clock::now() + std::chrono::hours(3))}) {
        fs::remove_all(cards);
        fs::create_directories(cards);
        ForgetWaits();
        service.SetFault("/qslcard/DisplayeQSL.cfm",
                         {.Status = 503, .Body = "busy", .RetryAfter = retryAfter, .Times = 1});
        const int pagesBefore = CardRequests();
        TVirtualClock runTime;
        TDownloadRun waiting = RunOn(runTime);
        window.Events.clear();
        EXPECT_EQ(waiting.Run(window.Inputs()), TRunEnd::AskedToWait) << retryAfter;
        const std::vector<std::string> boxes = Boxes(window.Events);
        ASSERT_EQ(boxes.size(), 1u) << retryAfter;
        const std::string before = "box:eQSL asks Tarvelin to wait until ";
        const std::string after = ". 3 QSLs are still to fetch: press Download again then.";
        ASSERT_TRUE(boxes[0].starts_with(before) && boxes[0].ends_with(after)) << boxes[0];
        // The time on the user's clock, "HH:MM", with the date before it when not today.
        const std::string until =
            boxes[0].substr(before.size(), boxes[0].size() - before.size() - after.size());
        EXPECT_TRUE(until.size() == 5 || until.size() == 16) << until;
        EXPECT_EQ(until[until.size() - 3], ':') << until;
        EXPECT_EQ(CardRequests(), pagesBefore + 1); // the refused one, and no other
        // Started again: the same message, and no request of any kind.
        const std::size_t asked = service.Requests().size();
        window.Events.clear();
        EXPECT_EQ(waiting.Run(window.Inputs()), TRunEnd::AskedToWait);
        EXPECT_EQ(Boxes(window.Events), boxes);
        EXPECT_EQ(service.Requests().size(), asked);
    }
    // A wait kept for the computer, beside the inbox file, holds for this account too: another
    // account's run was asked it. It stays for the accounts still to come.
    ForgetWaits();
    std::ofstream(ComputerWaitFile())
        << SecondsText(std::chrono::system_clock::now() + std::chrono::hours(2));
    const std::size_t asked = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::AskedToWait);
    EXPECT_EQ(service.Requests().size(), asked);
    EXPECT_TRUE(fs::exists(ComputerWaitFile()));
    // Once the time has passed the next run goes on as ever.
    for (const fs::path& file : {WaitFile(), ComputerWaitFile()}) {
        std::ofstream(file) << "1000000000\n";
    }
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_FALSE(fs::exists(WaitFile()));
    EXPECT_FALSE(fs::exists(ComputerWaitFile()));
    for (const TContact& c : contacts) {
        EXPECT_TRUE(fs::exists(cards / CardName(c))) << c.Call;
    }
}

// A service that fails card after card while it answers ends the run after ten of them, with
// the failed cards shown and counted once.
TEST_F(DownloadRun, CardsFailingInARowEndTheRunLikeAnOutage) {
    const auto contacts = GeneratedContacts(13);
    const std::vector<std::string> images = tarvelin::testing::Serve(service, contacts);
    for (std::size_t i = 1; i < images.size(); ++i) {
        service.SetFault(images[i], {.Status = 502, .Body = "Bad Gateway"});
    }
    TVirtualClock runTime;
    TDownloadRun failing = RunOn(runTime);
    failing.Pace.Pause = TDuration(0);
    EXPECT_EQ(failing.Run(window.Inputs()), TRunEnd::KeepsFailing);
    const std::vector<std::string> boxes = Boxes(window.Events);
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_EQ(boxes.back(), "box:" + KeepsFailingMessage(12));
    const TRunTally tally = failing.Tally();
    EXPECT_EQ(tally.Stored, 1);
    EXPECT_EQ(tally.Failed, 10);
    EXPECT_EQ(tally.StillToFetch, 2);
    EXPECT_EQ(tally.Stored + tally.AlreadyThere + tally.Failed + tally.StillToFetch, 13);
    // Each failed card had its tries, and no more.
    EXPECT_EQ(CardRequests(), 1 + 10 * 5);
}

// eQSL's session lapses after a while without requests, as during a long wait that eQSL asked
// for: the card page then comes without its image, and a new login brings the card.
TEST_F(DownloadRun, ALapsedSessionIsLoggedInAgain) {
    const auto contacts = GeneratedContacts(5);
    tarvelin::testing::Serve(service, contacts);
    TVirtualClock runTime;
    service.SetSessionLapse(std::chrono::seconds(30), runTime);
    service.SetCardPageLimit(1000, TFakeEQSL::TRefusal::TooManyRequests, runTime); // its clock
    service.SetFault("/qslcard/DisplayeQSL.cfm",
                     {.Status = 503, .Body = "busy", .RetryAfter = "45", .Times = 1});
    TDownloadRun paced = RunOn(runTime);
    paced.Pace.Pause = std::chrono::seconds(11);
    EXPECT_EQ(paced.Run(window.Inputs()), TRunEnd::Done);
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
    EXPECT_EQ(service.Logins(), 2);
    EXPECT_TRUE(Boxes(window.Events).empty());
    // The new login is a request in the pace like any other.
    std::vector<TTime> asked;
    for (const auto& request : service.Requests()) {
        if (!request.Path.starts_with("/CFFileServlet/")) {
            asked.push_back(request.Time);
        }
    }
    for (std::size_t i = 4; i < asked.size(); ++i) {
        EXPECT_GE(asked[i] - asked[i - 1], std::chrono::seconds(11)) << i;
    }
}

// Every card page without its image: each card costs one new login, and ten of them in a row end
// the run as any ten failed cards do.
TEST_F(DownloadRun, CardPagesWithoutTheirImageEndTheRunAfterTenCards) {
    const auto contacts = GeneratedContacts(40);
    service.SetInbox(InboxExport(contacts));
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::KeepsFailing);
    const std::vector<std::string> boxes = Boxes(window.Events);
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_EQ(boxes.back(), "box:" + KeepsFailingMessage(40));
    EXPECT_EQ(CardRequests(), 20);
    EXPECT_EQ(service.Logins(), 11);
    EXPECT_EQ(run.Tally().Failed, 10);
}

namespace {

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

} // namespace

// A new login that eQSL turns away ends the run with the login's own message.
TEST_F(DownloadRun, ANewLoginTurnedAwayEndsTheRun) {
    const auto contacts = GeneratedContacts(3);
    service.SetInbox(InboxExport(contacts)); // no card has its image
    TPasswordChangedAt report(service, contacts[0].Call);
    report.Texts = window.Texts;
    TVirtualClock runTime;
    TDownloadRun paced{report, session, program.Path().string() + "/", runTime, stop};
    paced.Pace.Pause = std::chrono::seconds(11);
    EXPECT_EQ(paced.Run(report.Inputs()), TRunEnd::NoInbox);
    EXPECT_EQ(Boxes(report.Events),
              std::vector<std::string>{"box:You entered an incorrect User or Password."});
    EXPECT_EQ(CardRequests(), 1);
}

// The wrong password's message is for a login that eQSL answered and turned down. A service that is
// away, cuts its answers, fails with a 5xx or refuses at the login, the export page or the export
// file is waited for as at a card, and said as such when it stays so.
TEST_F(DownloadRun, StagesThatFailAreTriedAgainAndSaidAsWhatTheyAre) {
    const auto contacts = GeneratedContacts(2);
    tarvelin::testing::Serve(service, contacts);
    struct Case {
        const char* name;
        std::string path;
        TFakeEQSL::TFault fault;
        TRunEnd end;
        std::string box; // the start of the one box, when there is one
    };
    const std::string unreachable = "box:" + ServiceUnreachableMessage(0);
    for (const Case& c : {
             Case{"login failing twice",
                  "/qslcard/LoginFinish.cfm",
                  {.Status = 500, .Body = "oops", .Times = 2},
                  TRunEnd::Done,
                  ""},
             Case{"export page busy once",
                  "/qslcard/DownloadInBox.cfm",
                  {.Status = 503, .Body = "busy", .RetryAfter = "30", .Times = 1},
                  TRunEnd::Done,
                  ""},
             Case{"export file cut three times",
                  TFakeEQSL::ExportPath,
                  {.Body = std::string(4000, 'x'), .CutBody = true, .Times = 3},
                  TRunEnd::Done,
                  ""},
             Case{"export file failing for good",
                  TFakeEQSL::ExportPath,
                  {.Status = 502, .Body = "Bad Gateway"},
                  TRunEnd::Unreachable,
                  unreachable},
             Case{"login failing for good",
                  "/qslcard/LoginFinish.cfm",
                  {.Status = 500, .Body = "oops"},
                  TRunEnd::Unreachable,
                  unreachable},
             Case{"login asking to wait two hours",
                  "/qslcard/LoginFinish.cfm",
                  {.Status = 503, .Body = "busy", .RetryAfter = "7200"},
                  TRunEnd::AskedToWait,
                  "box:eQSL asks Tarvelin to wait until "},
         }) {
        SCOPED_TRACE(c.name);
        fs::remove_all(cards);
        fs::create_directories(cards);
        fs::remove(program.Path() / "inbox.tmp");
        ForgetWaits();
        service.SetFault(c.path, c.fault);
        TVirtualClock runTime;
        TDownloadRun staged = RunOn(runTime);
        window.Events.clear();
        EXPECT_EQ(staged.Run(window.Inputs()), c.end);
        service.ClearFault(c.path);
        const std::vector<std::string> boxes = Boxes(window.Events);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            for (const TContact& contact : contacts) {
                EXPECT_TRUE(fs::exists(cards / CardName(contact))) << contact.Call;
            }
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].starts_with(c.box)) << boxes[0];
        }
        // A Retry-After is kept, as a card's is.
        EXPECT_EQ(fs::exists(WaitFile()), !c.fault.RetryAfter.empty());
    }
}

// A run that starts before the computer's network is up waits for it as long as it was told,
// and then says that eQSL could not be reached: never that the password is wrong.
TEST_F(DownloadRun, NoNetworkAtTheLoginIsWaitedForAndSaidAsSuch) {
    session.ServiceRoot = "http://127.0.0.1:1";
    for (const auto wait : {std::chrono::minutes(2), std::chrono::minutes(10)}) {
        TVirtualClock runTime;
        TDownloadRun offline = RunOn(runTime);
        offline.Pace.NetworkWait = wait;
        window.Events.clear();
        EXPECT_EQ(offline.Run(window.Inputs()), TRunEnd::Unreachable);
        EXPECT_EQ(Boxes(window.Events),
                  std::vector<std::string>{"box:" + ServiceUnreachableMessage(0)});
        EXPECT_GE(runTime.Now() - TTime{}, wait - std::chrono::seconds(30));
        EXPECT_LE(runTime.Now() - TTime{}, wait);
    }
}

// The kept wait holds what eQSL asked, and only the later of two times: the file is what the next
// run, or another copy of the program, goes by.
TEST_F(DownloadRun, TheKeptWaitHoldsTheLaterTimeAskedInWholeSeconds) {
    const std::string file = WaitFile().string();
    const TAskedWait kept(file);
    const auto now = std::chrono::system_clock::now();
    kept.Keep(now + std::chrono::milliseconds(90500));
    EXPECT_EQ(ReadWholeFile(file), SecondsText(now + std::chrono::milliseconds(90500)));
    kept.Keep(now + std::chrono::seconds(30));
    EXPECT_EQ(ReadWholeFile(file), SecondsText(now + std::chrono::milliseconds(90500)));
    kept.Keep(now + std::chrono::minutes(10));
    EXPECT_EQ(ReadWholeFile(file), SecondsText(now + std::chrono::minutes(10)));
    const TAskedWait::TKept read = kept.Read(now);
    EXPECT_EQ(read.State, TAskedWait::TKept::Waiting);
    EXPECT_EQ(read.Until,
              std::chrono::system_clock::time_point(std::chrono::ceil<std::chrono::seconds>(
                  (now + std::chrono::minutes(10)).time_since_epoch())));
}

// A kept wait that cannot be right (a clock that ran ahead, a damaged file) is no wait: it goes,
// the run says so and asks eQSL; one that has passed goes quietly.
TEST_F(DownloadRun, AKeptWaitThatCannotBeRightIsSetAside) {
    Serve(GeneratedContacts(1));
    const auto now = std::chrono::system_clock::now();
    const std::string dropped = "status:" + Msg(TMsg::KeptWaitDropped);
    struct Case {
        const char* name;
        std::string text;
        bool said;
    };
    for (const Case& c : {
             Case{"years ahead", SecondsText(now + std::chrono::days(3 * 365)), true},
             Case{"just past the longest wait", SecondsText(now + std::chrono::days(367)), true},
             Case{"not a number", "soon\n", true},
             Case{"a number and more", "2000000000 or so\n", true},
             Case{"beyond the clock's range", "9223372037\n", true},
             Case{"far beyond it", "99999999999999999999\n", true},
             Case{"empty", "", true},
             Case{"passed", "1000000000\n", false},
         }) {
        fs::remove_all(cards);
        fs::create_directories(cards);
        std::ofstream(WaitFile(), std::ios::binary) << c.text;
        const int pagesBefore = CardRequests();
        TVirtualClock runTime;
        TDownloadRun checked = RunOn(runTime);
        window.Events.clear();
        EXPECT_EQ(checked.Run(window.Inputs()), TRunEnd::Done) << c.name;
        EXPECT_EQ(std::count(window.Events.begin(), window.Events.end(), dropped), c.said ? 1 : 0)
            << c.name;
        EXPECT_FALSE(fs::exists(WaitFile())) << c.name;
        EXPECT_EQ(CardRequests(), pagesBefore + 1) << c.name;
        EXPECT_EQ(runTime.Now(), TTime{}) << c.name; // no wait
    }
}

// A kept wait within the run's patience is waited out before the first request of any kind.
TEST_F(DownloadRun, AKeptWaitWithinThePatienceDelaysTheFirstRequest) {
    Serve(GeneratedContacts(1));
    TVirtualClock runTime;
    service.SetCardPageLimit(1000, TFakeEQSL::TRefusal::TooManyRequests, runTime); // its clock
    std::ofstream(WaitFile(), std::ios::binary)
        << SecondsText(std::chrono::system_clock::now() + std::chrono::minutes(40));
    TDownloadRun waiting = RunOn(runTime);
    EXPECT_EQ(waiting.Run(window.Inputs()), TRunEnd::Done);
    const auto requests = service.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_GE(requests.front().Time - TTime{}, std::chrono::minutes(39));
    EXPECT_LE(requests.front().Time - TTime{}, std::chrono::minutes(40) + std::chrono::seconds(1));
}

namespace {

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

} // namespace

// The first night exports the whole inbox; the next asks only for what eQSL took in since the
// first began, less a day, and stores the new cards with nothing asked besides the login, the
// export page and file, and each new card's page and image. Every record stays in the collection.
TEST_F(DownloadNights, TheSecondNightAsksOnlyForWhatIsNew) {
    const auto contacts = GeneratedContacts(7);
    const std::vector<TContact> first(contacts.begin(), contacts.begin() + 5);
    Serve(first);
    service.SetEntered(std::vector<std::string>(5, "202612100000"));
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(0), std::vector<std::string>{"whole"});
    EXPECT_EQ(Collected().size(), 5u);

    wall += day;
    Serve(contacts);
    service.SetEntered({"202612100000", "202612100000", "202612100000", "202612100000",
                        "202612100000", "202612182200", "202612182210"});
    const std::size_t before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"202612170230"});
    EXPECT_EQ(PathsAsked(before).size(), 3u + 2 * 2);
    EXPECT_EQ(run.QSLCount, 2);
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
    EXPECT_EQ(ReadWholeFile(program.Path() / "inbox.tmp"), InboxExport({contacts[5], contacts[6]}));
    std::vector<std::string> records;
    for (const TContact& c : contacts) {
        records.push_back(RecordLine(c));
    }
    EXPECT_EQ(Collected(), records);
}

// A card that went from the folder after a whole night is in no export since, but in the
// collection: the next night, whose export page says nothing new came, fetches it all the same.
TEST_F(DownloadNights, ACardLeftOutIsAskedFromTheCollection) {
    const auto contacts = GeneratedContacts(3);
    Serve(contacts);
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    fs::remove(cards / CardName(contacts[1]));

    wall += day;
    const std::size_t before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"202612170230"});
    const auto paths = PathsAsked(before);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), TFakeEQSL::ExportPath), 0);
    EXPECT_EQ(ReadWholeFile(cards / CardName(contacts[1])), FakeJpeg(contacts[1].Call));
    EXPECT_EQ(ReadWholeFile(program.Path() / "inbox.tmp"), "<EOH>\r\n");
    EXPECT_EQ(Collected().size(), 3u);
}

// The whole inbox is asked a month after the last whole export, when the user asks, without a
// collection, and when the collection is damaged, which is kept aside for the user.
TEST_F(DownloadNights, TheWholeInboxComesBackWhenDueOrAsked) {
    const auto contacts = GeneratedContacts(2);
    Serve(contacts);
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    struct Case {
        const char* name;
        std::function<void()> before;
        const char* asked;
    };
    const fs::path collection = fs::path(AccountFiles(cards.string(), "AG5R").Collection);
    for (const Case& c : {
             Case{"a day on", [&] { wall += day; }, "202612170230"},
             Case{"29 days on", [&] { wall += day * 28; }, "202612180230"},
             Case{"31 days after the whole export", [&] { wall += day * 2; }, "whole"},
             Case{"asked", [&] { run.WholeInbox = true; }, "whole"},
             Case{"no collection", [&] { fs::remove(collection); }, "whole"},
             Case{"a cut collection",
                  [&] {
                      const std::string text = ReadWholeFile(collection);
                      std::ofstream(collection, std::ios::binary | std::ios::trunc)
                          << text.substr(0, text.size() - 30);
                  },
                  "whole"},
         }) {
        run.WholeInbox = false;
        c.before();
        const std::size_t before = service.Requests().size();
        EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done) << c.name;
        EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{c.asked}) << c.name;
        EXPECT_EQ(Collected().size(), 2u) << c.name;
    }
    // The cut collection is kept for the user, under a name of its own.
    int damaged = 0;
    for (const auto& entry : fs::directory_iterator(cards)) {
        damaged += entry.path().filename().string().starts_with("eqsl-inbox-AG5R-damaged-") ? 1 : 0;
    }
    EXPECT_EQ(damaged, 1);
}

// A card eQSL never delivers costs its tries on three nights, then is set aside: the nights after
// do not ask for it, and end as whole nights, until a week has gone by, or the user asks for the
// whole inbox again.
TEST_F(DownloadNights, ACardEQSLNeverDeliversIsSetAsideForAWeek) {
    const auto contacts = GeneratedContacts(3);
    const auto images = tarvelin::testing::Serve(service, contacts);
    service.SetFault(images[1], {.Status = 404, .Body = "gone"});
    const auto askedFor = [&](std::size_t from) {
        const auto paths = PathsAsked(from);
        return std::count(paths.begin(), paths.end(), images[1]);
    };
    for (int night = 0; night < 3; ++night) {
        const std::size_t before = service.Requests().size();
        EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::CardsFailed) << night;
        EXPECT_GT(askedFor(before), 0) << night;
        // Not whole while the card is not set aside: the whole inbox again.
        EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"whole"}) << night;
        wall += day;
    }
    EXPECT_EQ(run.Tally().SetAside, 1);
    EXPECT_EQ(run.Tally().NextAsk, wall - day + day * 7);

    std::size_t before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(askedFor(before), 0);
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"202612190230"});
    EXPECT_EQ(run.Tally().SetAside, 1);

    wall += day * 6;
    before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::CardsFailed);
    EXPECT_GT(askedFor(before), 0);

    wall += day;
    before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(askedFor(before), 0);
    run.WholeInbox = true;
    service.ClearFault(images[1]);
    before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_GT(askedFor(before), 0);
    EXPECT_EQ(ReadWholeFile(cards / CardName(contacts[1])), FakeJpeg(contacts[1].Call));
    EXPECT_EQ(run.Tally().SetAside, 0);
}

// A night cut short (eQSL asked to wait hours) is no whole night: the next asks again for what
// came in since the last whole one, and fetches what the cut night left out, without a whole
// export.
TEST_F(DownloadNights, ANightCutShortIsMadeUpWithoutAWholeExport) {
    const auto contacts = GeneratedContacts(4);
    auto images = tarvelin::testing::Serve(service, {contacts[0], contacts[1]});
    service.SetEntered({"202612100000", "202612100000"});
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);

    wall += day;
    images = tarvelin::testing::Serve(service, contacts);
    service.SetEntered({"202612100000", "202612100000", "202612182200", "202612182210"});
    service.SetFault(images[3], {.Status = 429, .Body = "wait", .RetryAfter = "7200"});
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::AskedToWait);
    EXPECT_TRUE(fs::exists(cards / CardName(contacts[2])));
    EXPECT_FALSE(fs::exists(cards / CardName(contacts[3])));

    wall += day;
    service.ClearFault(images[3]);
    ForgetWaits();
    const std::size_t before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"202612170230"});
    EXPECT_EQ(ReadWholeFile(cards / CardName(contacts[3])), FakeJpeg(contacts[3].Call));
    EXPECT_EQ(Collected().size(), 4u);
}

// A night with nothing to fetch after a night cut short is a whole night of its own.
TEST_F(DownloadNights, ANightWithNothingToFetchAfterACutOneIsWhole) {
    Serve(GeneratedContacts(2));
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    wall += day;
    service.SetFault("/qslcard/DownloadInBox.cfm",
                     {.Status = 503, .Body = "busy", .RetryAfter = "7200"});
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::AskedToWait);
    service.ClearFault("/qslcard/DownloadInBox.cfm");
    ForgetWaits();
    wall += day;
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    wall += day;
    const std::size_t before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"202612190230"});
}

// Before each account kept its own collection and nights, a second call sign fetched into the
// same folder read the first one's nights, asked eQSL only for what came since, got nothing and
// ended as if all were well. Two copies of the program, two call signs, one folder: each gets
// every card of its own, and neither asks from the other's nights.
TEST_F(DownloadNights, TwoCallSignsInOneFolderKeepTheirOwnNights) {
    const auto mine = GeneratedContacts(3);
    const std::vector<TContact> theirs = {NumberedContact("K#ABC", 1), NumberedContact("K#ABC", 2)};
    Serve(mine);
    service.SetEntered(std::vector<std::string>(3, "202612100000"));
    service.AddAccount("K1ABC", "other", InboxExport(theirs));
    AddCards(service, theirs);

    TTempDir secondProgram;
    TRecordingReport second;
    second.Texts = {{TEditBox::txtUser, "K1ABC"},
                    {TEditBox::txtPassword, "other"},
                    {TEditBox::txtPath, cards.string()}};
    TEQSLSession secondSession = session;
    TDownloadRun secondRun{second, secondSession, secondProgram.Path().string() + "/", clock, stop};
    secondRun.Pace.Pause = TDuration(0);

    for (int night = 0; night < 2; ++night) {
        SCOPED_TRACE(night);
        const std::size_t before = service.Requests().size();
        EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
        const std::size_t between = service.Requests().size();
        EXPECT_EQ(secondRun.Run(second.Inputs()), TRunEnd::Done);
        // The second night asks each account for what came since its own first night.
        const std::vector<std::string> whole{night == 0 ? "whole" : "202612170230"};
        EXPECT_EQ(ExportsAsked(before).front(), whole.front());
        EXPECT_EQ(ExportsAsked(between), whole);
        for (const TContact& c : mine) {
            EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
        }
        for (const TContact& c : theirs) {
            EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
        }
        wall += day;
    }
    TInboxCollection collection;
    ASSERT_EQ(collection.Read(AccountFiles(cards.string(), "K1ABC").Collection),
              TInboxCollection::TRead::Read);
    EXPECT_EQ(collection.Records(),
              (std::vector<std::string>{RecordLine(theirs[0]), RecordLine(theirs[1])}));
    EXPECT_EQ(Collected().size(), mine.size());
    EXPECT_EQ(TInboxCollection::Account(AccountFiles(cards.string(), "K1ABC").Collection), "K1ABC");
}

// eQSL keeps two QTHs of one call sign with one password apart only by their nicknames: asked
// without one, its export page says so, and the run ends with the mend and eQSL's own words; with
// one, each account's night fetches its own inbox into its own files.
TEST_F(DownloadRun, AQTHNicknameFetchesItsOwnAccountOfTheCallSign) {
    const std::vector<TContact> home = GeneratedContacts(2);
    const std::vector<TContact> portable = {NumberedContact("P#RT", 1), NumberedContact("P#RT", 2)};
    service.AddAccount("AG5R", "shared", InboxExport(home), "Home");
    service.AddAccount("AG5R", "shared", InboxExport(portable), "Portable");
    AddCards(service, home);
    AddCards(service, portable);
    window.Texts[TEditBox::txtPassword] = "shared";
    TRunInputs inputs = window.Inputs();

    EXPECT_EQ(run.Run(inputs), TRunEnd::NoInbox);
    const std::vector<std::string> boxes = Boxes(window.Events);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("box:" + Msg(TMsg::InboxNotGenerated) + " " +
                                     Msg(TMsg::QTHNicknameNeeded) +
                                     " eQSL says: Error: Multiple users"))
        << boxes[0];
    EXPECT_EQ(window.Events.back(), "focus:txtNickname"); // the box to fill

    // Typed with blanks around it, in another case: the same account at eQSL.
    for (const auto& [nickname, name, contacts, others] :
         {std::tuple{"Home", "home", home, portable},
          std::tuple{" portable ", "portable", portable, home}}) {
        SCOPED_TRACE(nickname);
        const fs::path folder = program.Path() / name;
        fs::create_directories(folder);
        inputs.Path = folder.string();
        inputs.QTHNickname = nickname;
        window.Events.clear();
        EXPECT_EQ(run.Run(inputs), TRunEnd::Done);
        EXPECT_TRUE(Boxes(window.Events).empty());
        for (const TContact& c : contacts) {
            EXPECT_EQ(ReadWholeFile(folder / CardName(c)), FakeJpeg(c.Call)) << c.Call;
        }
        for (const TContact& c : others) {
            EXPECT_FALSE(fs::exists(folder / CardName(c))) << c.Call;
        }
        TInboxCollection collection;
        EXPECT_EQ(collection.Read(AccountFiles(folder.string(), "AG5R", nickname).Collection),
                  TInboxCollection::TRead::Read);
        EXPECT_EQ(collection.Size(), contacts.size());
    }
    // The nickname is part of the account's files, in whatever case it was typed.
    EXPECT_EQ(fs::path(AccountFiles("f", "ag5r", " Portable ").Collection).filename(),
              "eqsl-inbox-AG5R@PORTABLE.adi");
}

// A folder kept by an earlier version holds one collection and one nights file for whoever
// fetched into it: the account the collection names takes them over and asks once for the whole
// inbox (the nights may have been another call sign's), then only for what is new; another call
// sign leaves them alone and starts its own with the whole inbox.
TEST_F(DownloadNights, TheFolderCollectionOfAnEarlierVersionGoesToItsAccount) {
    const auto contacts = GeneratedContacts(3);
    Serve(contacts);
    service.SetEntered(std::vector<std::string>(3, "202612100000"));
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    // As the earlier version left them: the shared names, a header without the account's field.
    const TAccountFiles files = AccountFiles(cards.string(), "AG5R");
    std::string text = ReadWholeFile(files.Collection);
    const std::size_t field = text.find("<APP_TARVELIN_ACCOUNT:");
    ASSERT_NE(field, std::string::npos);
    text.erase(field, text.find('\n', field) + 1 - field);
    fs::remove(files.Collection);
    std::ofstream(cards / TInboxCollection::SharedFileName, std::ios::binary) << text;
    fs::rename(files.Nights, cards / TInboxNights::SharedFileName);
    ASSERT_EQ(TInboxCollection::Account((cards / TInboxCollection::SharedFileName).string()),
              "AG5R");
    wall += day;

    service.AddAccount("K1ABC", "other", InboxExport({}));
    window.Texts[TEditBox::txtUser] = "K1ABC";
    window.Texts[TEditBox::txtPassword] = "other";
    std::size_t before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"whole"});
    EXPECT_TRUE(fs::exists(cards / TInboxCollection::SharedFileName));

    window.Texts[TEditBox::txtUser] = "ag5r";
    window.Texts[TEditBox::txtPassword] = "secret";
    before = service.Requests().size();
    window.Events.clear();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"whole"});
    // The file a logger imports has a new name: said once.
    EXPECT_EQ(Boxes(window.Events),
              std::vector<std::string>{"box:" +
                                       Fill(Msg(TMsg::CollectionTaken),
                                            {(cards / TInboxCollection::SharedFileName).string(),
                                             AccountFiles(cards.string(), " AG5R ").Collection})});
    EXPECT_FALSE(fs::exists(cards / TInboxCollection::SharedFileName));
    EXPECT_FALSE(fs::exists(cards / TInboxNights::SharedFileName));
    EXPECT_EQ(Collected().size(), 3u);
    wall += day;
    before = service.Requests().size();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"202612180230"});
}

// An account that gets its QTH nickname (eQSL began to ask for it) takes over the files it kept
// under its call sign alone, says so for the logger that imports them, and asks once for the
// whole inbox; the next night asks only for what is new again.
TEST_F(DownloadNights, AnAccountThatGetsItsNicknameKeepsItsCollection) {
    const auto contacts = GeneratedContacts(3);
    Serve(contacts);
    service.SetEntered(std::vector<std::string>(3, "202612100000"));
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    const TAccountFiles before = AccountFiles(cards.string(), "AG5R");
    const TAccountFiles after = AccountFiles(cards.string(), "AG5R", "Home");
    ASSERT_TRUE(fs::exists(before.Collection));

    service.SetAccount("AG5R", "secret", true, "Home");
    TRunInputs inputs = window.Inputs();
    // A nickname mistyped, which eQSL does not take, takes nothing either.
    inputs.QTHNickname = "Hom";
    EXPECT_EQ(run.Run(inputs), TRunEnd::NoInbox);
    EXPECT_TRUE(fs::exists(before.Collection));
    EXPECT_FALSE(fs::exists(AccountFiles(cards.string(), "AG5R", "Hom").Collection));
    inputs.QTHNickname = "Home";
    wall += day;
    window.Events.clear();
    std::size_t asked = service.Requests().size();
    EXPECT_EQ(run.Run(inputs), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(asked), std::vector<std::string>{"whole"});
    EXPECT_EQ(Boxes(window.Events),
              std::vector<std::string>{"box:" + Fill(Msg(TMsg::CollectionTaken),
                                                     {before.Collection, after.Collection})});
    EXPECT_FALSE(fs::exists(before.Collection));
    EXPECT_FALSE(fs::exists(before.Nights));
    TInboxCollection collection;
    ASSERT_EQ(collection.Read(after.Collection), TInboxCollection::TRead::Read);
    EXPECT_EQ(collection.Size(), contacts.size());

    wall += day;
    asked = service.Requests().size();
    EXPECT_EQ(run.Run(inputs), TRunEnd::Done);
    EXPECT_EQ(ExportsAsked(asked), std::vector<std::string>{"202612180230"});
}

namespace {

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

} // namespace

// An overloaded service mixes refusals with failures and silence: neither kind of trouble starts
// the other's count again, so the login ends within the outage's limit plus the waits asked for,
// with one message, instead of holding the night for days.
TEST_F(DownloadRun, ALoginThatAlternatesRefusalsAndFailuresEnds) {
    tarvelin::testing::Serve(service, GeneratedContacts(2));
    session.Timeout = 200;
    TLoginAnswersInTurn report(
        service,
        {TFakeEQSL::TFault{.Status = 503, .Body = "busy"},
         TFakeEQSL::TFault{.Status = 502, .Body = "Bad Gateway"}, TFakeEQSL::TFault{.Stall = true},
         TFakeEQSL::TFault{.Status = 429, .Body = "slow", .RetryAfter = "60"}},
        stop);
    report.Texts = window.Texts;
    TVirtualClock runTime;
    TDownloadRun staged{report, session, program.Path().string() + "/", runTime, stop};
    EXPECT_EQ(staged.Run(report.Inputs()), TRunEnd::Unreachable);
    service.ClearFault(TLoginAnswersInTurn::Login);
    EXPECT_EQ(Boxes(report.Events),
              std::vector<std::string>{"box:" + ServiceUnreachableMessage(0)});
    EXPECT_LT(report.Turns(), 20);
    // Two minutes of failures and the refusals' waits: 30 s, 60 s asked, 60 s doubled, ...
    EXPECT_LE(runTime.Now() - TTime{}, staged.Pace.OutageLimit + std::chrono::minutes(30));
}

// A night's run that starts before the network is up waits for it longer than for a failing
// service: the silence before eQSL's first answer does not count against the failures after it.
TEST_F(DownloadRun, SilenceBeforeTheFirstAnswerIsNoFailureOfTheService) {
    const auto contacts = GeneratedContacts(2);
    tarvelin::testing::Serve(service, contacts);
    session.Timeout = 200;
    const TFakeEQSL::TFault silence{.Stall = true};
    TLoginAnswersInTurn report(service,
                               {silence, silence, silence, silence, silence, silence,
                                TFakeEQSL::TFault{.Status = 503, .Body = "busy"},
                                TFakeEQSL::TFault{.Status = 502, .Body = "Bad Gateway"},
                                std::nullopt},
                               stop);
    report.Texts = window.Texts;
    TVirtualClock runTime;
    TDownloadRun night{report, session, program.Path().string() + "/", runTime, stop};
    night.Pace.NetworkWait = std::chrono::minutes(10);
    EXPECT_EQ(night.Run(report.Inputs()), TRunEnd::Done);
    service.ClearFault(TLoginAnswersInTurn::Login);
    EXPECT_TRUE(Boxes(report.Events).empty());
    for (const TContact& c : contacts) {
        EXPECT_TRUE(fs::exists(cards / CardName(c))) << c.Call;
    }
}

// A login answered with a status that is neither a session nor a refusal (a gate in front of the
// site, a move to a maintenance page) is said with its status, never as a wrong password: at the
// first login and at a new one during the cards.
TEST_F(DownloadRun, ALoginAnsweredWithAnotherStatusIsNoWrongPassword) {
    const auto contacts = GeneratedContacts(3);
    for (const int status : {403, 302}) {
        SCOPED_TRACE(status);
        fs::remove_all(cards);
        fs::create_directories(cards);
        const TFakeEQSL::TFault answer{.Status = status, .Body = "<html>Maintenance</html>"};
        // The first login.
        service.SetInbox(InboxExport(contacts));
        service.SetFault("/qslcard/LoginFinish.cfm", answer);
        window.Events.clear();
        EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::NoInbox);
        EXPECT_EQ(Boxes(window.Events),
                  std::vector<std::string>{"box:" + LoginAnsweredMessage(status, 0)});
        service.ClearFault("/qslcard/LoginFinish.cfm");

        // A new login after a card page came without its image.
        class TLoginGatedAt : public TRecordingReport {
          public:
            TLoginGatedAt(TFakeEQSL& service, std::string call, TFakeEQSL::TFault answer)
                : service_(service), call_(std::move(call)), answer_(std::move(answer)) {}
            void Messages(const std::string& MyText, TStatusKind kind) override {
                TRecordingReport::Messages(MyText, kind);
                if (MyText.find(call_) != std::string::npos) {
                    service_.SetFault("/qslcard/LoginFinish.cfm", answer_);
                }
            }

          private:
            TFakeEQSL& service_;
            std::string call_;
            TFakeEQSL::TFault answer_;
        } report(service, contacts[0].Call, answer);
        report.Texts = window.Texts;
        TDownloadRun gated{report, session, program.Path().string() + "/", clock, stop};
        gated.Pace.Pause = TDuration(0);
        EXPECT_EQ(gated.Run(report.Inputs()), TRunEnd::NoInbox);
        service.ClearFault("/qslcard/LoginFinish.cfm");
        EXPECT_EQ(Boxes(report.Events),
                  std::vector<std::string>{"box:" + LoginAnsweredMessage(status, 3)});
    }
}

#if defined(__linux__)
// A card folder on a network share whose server keeps no locks answers every lock with ENOLCK:
// the night goes on without the lock and says so once, rather than saying for ever that another
// run is on.
TEST_F(DownloadRun, AFolderThatKeepsNoLocksIsFetchedIntoAndSaidSo) {
    const auto contacts = GeneratedContacts(3);
    Serve(contacts);
    TRunEnd end = TRunEnd::Busy;
    std::thread night([&] {
        ASSERT_TRUE(RefuseFlockOnThisThread(ENOLCK));
        end = run.Run(window.Inputs());
    });
    night.join();
    EXPECT_EQ(end, TRunEnd::Done);
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
    // Said at the end, where no status of the run hides it: for the card folder and, on this
    // thread, the program's own.
    const std::vector<std::string> boxes = Boxes(window.Events);
    EXPECT_EQ(boxes,
              (std::vector<std::string>{
                  "box:" + Fill(Msg(TMsg::LockNotKept),
                                {program.Path().string() + "/", std::strerror(ENOLCK)}),
                  "box:" + Fill(Msg(TMsg::LockNotKept), {cards.string(), std::strerror(ENOLCK)})}));
}
#endif

// A collection that cannot be rewritten (a logger holding it open outlasts the rename's tries on
// Windows; here a folder stands in its name) costs no card: the night's cards come from the export
// in hand, the run says why the collection was not updated, and the next night asks eQSL again
// for what the file is missing.
TEST_F(DownloadNights, ACollectionThatCannotBeWrittenCostsNoCard) {
    const auto contacts = GeneratedContacts(3);
    Serve({contacts[0]});
    service.SetEntered({"202612100000", "202612182200", "202612182200"});
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    const fs::path collection = AccountFiles(cards.string(), "AG5R").Collection;
    const std::string firstNight = ReadWholeFile(collection);
    fs::remove(collection);
    fs::create_directories(collection / "held");

    wall += day;
    Serve(contacts);
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
    const std::vector<std::string> boxes = Boxes(window.Events);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].starts_with("box:" + collection.string() + " could not be updated"))
        << boxes[0];
    EXPECT_EQ(run.Tally().Notes, std::vector<std::string>{boxes[0].substr(4)});

    wall += day;
    fs::remove_all(collection);
    std::ofstream(collection, std::ios::binary) << firstNight;
    const std::size_t before = service.Requests().size();
    window.Events.clear();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    // From the start of the last night that was whole, not of the one that could not keep its
    // records.
    EXPECT_EQ(ExportsAsked(before), std::vector<std::string>{"202612170230"});
    EXPECT_TRUE(Boxes(window.Events).empty());
    EXPECT_TRUE(run.Tally().Notes.empty());
    EXPECT_EQ(Collected().size(), 3u);

    // A card that cannot be written either ends the run with its error; what the run had to say
    // of the collection is said all the same.
    wall += day;
    fs::remove(collection);
    fs::create_directories(collection / "held");
    fs::remove(cards / CardName(contacts[2]));
    fs::create_directories(cards / CardName(contacts[2]) / "held");
    window.Events.clear();
    EXPECT_THROW(run.Run(window.Inputs()), ETarvelinError);
    ASSERT_EQ(Boxes(window.Events).size(), 1u);
    EXPECT_TRUE(Boxes(window.Events)[0].starts_with("box:" + collection.string() +
                                                    " could not be updated"));
}

// A card that another copy of the program stores while this run is at an earlier one is counted
// once, as already there: the last line's counts add up to the inbox's cards.
TEST_F(DownloadRun, ACardThatArrivesBeforeItsTurnIsCountedOnce) {
    const auto contacts = GeneratedContacts(3);
    Serve(contacts);
    class TStoredMeanwhile : public TRecordingReport {
      public:
        TStoredMeanwhile(std::string call, fs::path card)
            : call_(std::move(call)), card_(std::move(card)) {}
        void Messages(const std::string& MyText, TStatusKind kind) override {
            TRecordingReport::Messages(MyText, kind);
            if (MyText.find(call_) != std::string::npos) {
                std::ofstream(card_, std::ios::binary) << FakeJpeg("meanwhile");
            }
        }

      private:
        std::string call_;
        fs::path card_;
    } report(contacts[0].Call, cards / CardName(contacts[2]));
    report.Texts = window.Texts;
    TDownloadRun counted{report, session, program.Path().string() + "/", clock, stop};
    counted.Pace.Pause = TDuration(0);
    EXPECT_EQ(counted.Run(report.Inputs()), TRunEnd::Done);
    const TRunTally tally = counted.Tally();
    EXPECT_EQ(tally.Stored, 2);
    EXPECT_EQ(tally.AlreadyThere, 1);
    EXPECT_EQ(tally.StillToFetch, 0);
    EXPECT_EQ(ReadWholeFile(cards / CardName(contacts[2])), FakeJpeg("meanwhile"));
}

// A login or export page that gives eQSL's own reason ends its stage with the stage's message and
// eQSL's words, tags taken out, so that the user (and the notice of a night nobody watched) learns
// what eQSL said and how to mend it.
TEST_F(DownloadRun, EQSLsOwnWordsArePassedOn) {
    tarvelin::testing::Serve(service, GeneratedContacts(2));
    struct Case {
        const char* path;
        std::string body;
        std::string box;
    };
    for (const Case& c : {
             Case{"/qslcard/LoginFinish.cfm",
                  "<html><body>\r\n<CENTER><FONT COLOR=RED>Error: Multiple users with same "
                  "Username/Password.<BR>Please add the QTHNickname parameter</FONT></CENTER>\r\n"
                  "</body></html>\r\n",
                  "You entered an incorrect User or Password. " + Msg(TMsg::QTHNicknameNeeded) +
                      " eQSL says: Error: Multiple users with same Username/Password. Please add "
                      "the QTHNickname parameter"},
             Case{"/qslcard/DownloadInBox.cfm",
                  "<html>\r\n<P>ERROR: No such Username/Password found</P>\r\n</html>\r\n",
                  "I cant generate your Inbox. eQSL says: ERROR: No such Username/Password found"},
             Case{"/qslcard/DownloadInBox.cfm", "<html>\r\n<P>Try later</P>\r\n</html>\r\n",
                  "I cant generate your Inbox."},
         }) {
        SCOPED_TRACE(c.body);
        service.SetFault(c.path, {.Body = c.body});
        window.Events.clear();
        const int logins = service.Logins();
        EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::NoInbox);
        service.ClearFault(c.path);
        EXPECT_EQ(Boxes(window.Events), std::vector<std::string>{"box:" + c.box});
        // A page that is no visitor's costs no second login.
        EXPECT_EQ(service.Logins(),
                  logins + (std::string(c.path) == "/qslcard/LoginFinish.cfm" ? 0 : 1));
        EXPECT_TRUE(NoCardIn(cards));
    }
}

// A new login during the cards that eQSL turns down with its own reason says that reason too.
TEST_F(DownloadRun, ANewLoginTurnedDownSaysEQSLsWords) {
    const auto contacts = GeneratedContacts(3);
    service.SetInbox(InboxExport(contacts)); // no card has its image
    class TGatedAt : public TRecordingReport {
      public:
        TGatedAt(TFakeEQSL& service, std::string call)
            : service_(service), call_(std::move(call)) {}
        void Messages(const std::string& MyText, TStatusKind kind) override {
            TRecordingReport::Messages(MyText, kind);
            if (MyText.find(call_) != std::string::npos) {
                service_.SetFault("/qslcard/LoginFinish.cfm",
                                  {.Body = "<P>Error: Account suspended</P>\r\n"});
            }
        }

      private:
        TFakeEQSL& service_;
        std::string call_;
    } report(service, contacts[0].Call);
    report.Texts = window.Texts;
    TDownloadRun gated{report, session, program.Path().string() + "/", clock, stop};
    gated.Pace.Pause = TDuration(0);
    EXPECT_EQ(gated.Run(report.Inputs()), TRunEnd::NoInbox);
    service.ClearFault("/qslcard/LoginFinish.cfm");
    EXPECT_EQ(Boxes(report.Events),
              std::vector<std::string>{"box:You entered an incorrect User or Password. eQSL says: "
                                       "Error: Account suspended"});
}

// An export page that says the session is gone costs one new login and one more try, as a card
// page does; a session that will not hold ends the stage with its message.
TEST_F(DownloadRun, AnExportPageOfALapsedSessionCostsOneLogin) {
    const auto contacts = GeneratedContacts(2);
    tarvelin::testing::Serve(service, contacts);
    const TFakeEQSL::TFault loggedOut{.Body = "<html><P>You are not yet logged in</P></html>\r\n"};
    TFakeEQSL::TFault once = loggedOut;
    once.Times = 1;
    service.SetFault("/qslcard/DownloadInBox.cfm", once);
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Done);
    EXPECT_EQ(service.Logins(), 2);
    EXPECT_TRUE(Boxes(window.Events).empty());
    for (const TContact& c : contacts) {
        EXPECT_TRUE(fs::exists(cards / CardName(c))) << c.Call;
    }

    fs::remove_all(cards);
    fs::create_directories(cards);
    service.SetFault("/qslcard/DownloadInBox.cfm", loggedOut);
    window.Events.clear();
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::NoInbox);
    service.ClearFault("/qslcard/DownloadInBox.cfm");
    EXPECT_EQ(service.Logins(), 4);
    EXPECT_EQ(Boxes(window.Events),
              std::vector<std::string>{
                  "box:I cant generate your Inbox. eQSL says: You are not yet logged in"});
    EXPECT_TRUE(NoCardIn(cards));
}
