// SPDX-License-Identifier: GPL-3.0-or-later
#include "download_run_fixture.h"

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
