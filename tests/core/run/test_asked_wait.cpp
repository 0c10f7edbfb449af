// SPDX-License-Identifier: GPL-3.0-or-later
#include "download_run_fixture.h"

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
