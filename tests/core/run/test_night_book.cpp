// SPDX-License-Identifier: GPL-3.0-or-later
#include "download_run_fixture.h"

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

namespace {

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace

// The book without a run: the first night asks for the whole inbox and lists the cards not in
// the folder, in either format until the login has told which; a whole night lets the next ask
// only for what came since it began, less a day.
TEST(NightBook, TheFirstNightListsWhatIsMissingAndTheNextAsksSince) {
    TTempDir folder;
    const std::vector<TContact> contacts = GeneratedContacts(3);
    WriteFile(folder.Path() / CardName(contacts[0], "png"), "card");
    WriteFile(folder.Path() / "inbox.tmp", InboxExport(contacts));
    TVirtualClock clock;
    TWallTime calendar = TWallTime(std::chrono::seconds(1797561000)); // 2026-12-18 02:30 UTC
    clock.Calendar = &calendar;
    const TBookAccount account{folder.Path().string(), "AG5R"};
    {
        TNightBook book(clock, account);
        EXPECT_EQ(book.StartNight(false), std::nullopt);
        const TNightBook::TToFetch toFetch =
            book.TakeExport((folder.Path() / "inbox.tmp").string(), "png", false);
        ASSERT_EQ(toFetch.Cards.size(), 2U);
        EXPECT_EQ(toFetch.Cards[0].Fields.Callsign, contacts[1].Call);
        EXPECT_EQ(toFetch.AlreadyThere, 1);
        EXPECT_EQ(book.Missing("png"), 2);
        EXPECT_EQ(book.Missing("jpg"), 3);
        EXPECT_EQ(book.Missing(""), 2);
        book.Close(true);
        EXPECT_TRUE(book.Notes().empty());
    }
    calendar += std::chrono::hours(24);
    TNightBook next(clock, account);
    EXPECT_EQ(next.StartNight(false), "202612170230");
    EXPECT_EQ(next.StartNight(true), std::nullopt);
    EXPECT_EQ(next.Missing(""), 2);
}
