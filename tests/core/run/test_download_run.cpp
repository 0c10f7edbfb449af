// SPDX-License-Identifier: GPL-3.0-or-later
#include "download_run_fixture.h"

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
