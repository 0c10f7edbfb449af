// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/eqsl/eqsl_session.h"
#include "core/inbox/inbox_reader.h"
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "scripted_server.h"
#include "temp_dir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;
namespace fs = std::filesystem;

namespace {

constexpr int ShortTimeout = 500;

TEQSLSession SessionFor(const std::string& root) {
    TEQSLSession session;
    session.ServiceRoot = root;
    session.Timeout = 5000;
    session.CAFile = TestCertificate("ca.pem");
    return session;
}

std::string Page(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + body;
}

using R = TEQSLResult;

// What an operation said: its outcome and the status that came with it.
struct TSaid {
    R::TOutcome outcome;
    int status;
    bool operator==(const TSaid&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TSaid& said) {
    return out << "{outcome " << said.outcome << ", status " << said.status << "}";
}

TSaid Said(const TEQSLResult& result) {
    return {result.Outcome, result.Status};
}

const TSaid Done200{R::Done, 200};

} // namespace

class EQSLClient : public ::testing::Test {
  protected:
    TFakeEQSL service;
    TEQSLSession session = SessionFor(service.Root());
    TTempDir dir;
};

TEST_F(EQSLClient, LoginKeepsTheSessionAndTheCardFormat) {
    service.SetAccount("AG5R", "p&s=w%r#d x", true);
    EXPECT_EQ(Said(session.eQSLLogin("ag5r", "p&s=w%r#d x")), Done200);
    EXPECT_EQ(session.MyCookie,
              (std::vector<std::string>{"CFID=1234", "LOGINCALLSIGN=AG5R", "USEJPG=1"}));
    EXPECT_TRUE(session.eQSLUseJPG());
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Target, "/qslcard/LoginFinish.cfm?Callsign=ag5r&EnteredPassword="
                                  "p%26s%3Dw%25r%23d%20x&Login=Go");
    EXPECT_EQ(requests[0].Cookie, "");
}

TEST_F(EQSLClient, FailedLoginKeepsTheEarlierSession) {
    service.SetAccount("AG5R", "secret", false);
    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "secret")), Done200);
    EXPECT_FALSE(session.eQSLUseJPG());
    const std::vector<std::string> before = session.MyCookie;
    EXPECT_EQ(Said(session.eQSLLogin("AG5R", "wrong")), (TSaid{R::LoginFailed, 200}));
    EXPECT_EQ(session.MyCookie, before);
    EXPECT_EQ(service.Requests().back().Cookie, "");
}

TEST(EQSLLogin, AnswersThatAreNoLogin) {
    struct Case {
        const char* name;
        std::string answer;
        TSaid said;
        bool useJpg;
    };
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    const std::vector<Case> cases = {
        {.name = "lower-case cookie name and value 0",
         .answer = ok + "Set-Cookie: LOGINCALLSIGN=AG5R\r\nSet-Cookie: usejpg=1\r\n\r\n",
         .said = Done200,
         .useJpg = false},
        {.name = "USEJPG=0",
         .answer = ok + "Set-Cookie: LOGINCALLSIGN=AG5R\r\nSet-Cookie: USEJPG=0\r\n\r\n",
         .said = Done200,
         .useJpg = false},
        {.name = "call in lower case",
         .answer = ok + "Set-Cookie: LOGINCALLSIGN=ag5r\r\nSet-Cookie: USEJPG=1\r\n\r\n",
         .said = {R::LoginFailed, 200},
         .useJpg = true},
        {.name = "no cookies",
         .answer = ok + "\r\nbad password",
         .said = {R::LoginFailed, 200},
         .useJpg = false},
        {.name = "redirect",
         .answer = "HTTP/1.0 302 Found\r\nLocation: /x\r\nSet-Cookie: LOGINCALLSIGN=AG5R\r\n\r\n",
         .said = {R::HttpStatus, 302},
         .useJpg = false},
        {.name = "no status line",
         .answer = "<html>oops</html>\r\n",
         .said = {R::HttpStatus, 0},
         .useJpg = false},
        // Answers that say nothing of the password.
        {.name = "busy",
         .answer = "HTTP/1.0 503 Service Unavailable\r\nRetry-After: 7200\r\n\r\nbusy",
         .said = {R::Refused, 503},
         .useJpg = false},
        {.name = "server fault",
         .answer = "HTTP/1.0 500 Internal Server Error\r\n\r\noops",
         .said = {R::ServerError, 500},
         .useJpg = false},
        {.name = "slow-down page",
         .answer = ok + "Content-Type: text/html\r\n\r\n<p>Slow down! Too many queries</p>",
         .said = {R::Refused, 200},
         .useJpg = false},
    };
    for (const Case& c : cases) {
        TScriptedServer server({c.answer});
        TEQSLSession session = SessionFor("http://127.0.0.1:" + std::to_string(server.Port()));
        session.MyCookie = {"old=1"};
        EXPECT_EQ(Said(session.eQSLLogin("ag5r", "pw")), c.said) << c.name;
        EXPECT_EQ(session.eQSLUseJPG(), c.useJpg) << c.name;
        if (c.said != Done200) {
            EXPECT_EQ(session.MyCookie, std::vector<std::string>{"old=1"}) << c.name;
        }
    }
    TEQSLSession unreachable = SessionFor("http://127.0.0.1:1");
    EXPECT_EQ(Said(unreachable.eQSLLogin("AG5R", "pw")), (TSaid{R::NoAnswer, 500}));
}

TEST(EQSLLogin, SecondLoginReplacesTheSessionWhole) {
    TEQSLSession session;
    for (const std::string cookies : {"Set-Cookie: A=1\r\nSet-Cookie: LOGINCALLSIGN=AG5R\r\n",
                                      "Set-Cookie: LOGINCALLSIGN=AG5R\r\nSet-Cookie: B=2\r\n"}) {
        TScriptedServer server({"HTTP/1.0 200 OK\r\n" + cookies + "\r\n"});
        session.ServiceRoot = "http://127.0.0.1:" + std::to_string(server.Port());
        ASSERT_EQ(Said(session.eQSLLogin("AG5R", "pw")), Done200);
    }
    EXPECT_EQ(session.MyCookie, (std::vector<std::string>{"LOGINCALLSIGN=AG5R", "B=2"}));
}

TEST_F(EQSLClient, ExportLinkOnlyForTheLoggedInSession) {
    // A page for a visitor says so: the session is gone, not the inbox.
    EXPECT_EQ(Said(session.eQSLGenerateInbox()), (TSaid{R::LoggedOut, 200}));
    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "secret")), Done200);
    // A visitor's page may say there are no records: it speaks of no inbox of the user's.
    service.SetFault("/qslcard/DownloadInBox.cfm",
                     {.Body = "<P>You are <b>not logged in</b>: no records</P>\r\n"});
    const TEQSLResult visitor = session.eQSLGenerateInbox("202612100000");
    service.ClearFault("/qslcard/DownloadInBox.cfm");
    EXPECT_EQ(visitor.Outcome, R::LoggedOut);
    EXPECT_EQ(visitor.Said, "You are not logged in : no records");
    EXPECT_EQ(session.eQSLGenerateInbox().Link, service.Root() + TFakeEQSL::ExportPath);
    EXPECT_EQ(service.Requests().back().Cookie, "CFID=1234; LOGINCALLSIGN=AG5R; USEJPG=1");
}

// Two accounts of one call sign with one password: the login's session may be either's, so the
// export page names the account as eQSL documents it for a program that is not logged in
// (UserName, Password, QTHNickname, in that order, and no session), and the login carries the
// nickname too. Without a nickname, eQSL asks for it in its own words.
TEST_F(EQSLClient, AQTHNicknameChoosesAmongAccountsThatShareAPassword) {
    service.AddAccount("AG5R", "secret", "Home <EOH>\r\n", "Home");
    service.AddAccount("AG5R", "secret", "Portable <EOH>\r\n", "Portable");
    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "secret")), Done200);
    const TEQSLResult asked = session.eQSLGenerateInbox();
    EXPECT_EQ(asked.Outcome, R::NoLink);
    EXPECT_TRUE(AsksForQTHNickname(asked.Said)) << asked.Said;

    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "s&cret", "Portable 2")).outcome, R::LoginFailed);
    EXPECT_EQ(service.Requests().back().Target,
              "/qslcard/LoginFinish.cfm?Callsign=AG5R&EnteredPassword=s%26cret&Login=Go"
              "&QTHNickname=Portable%202");
    const TEQSLSession::TExportAccount portable{"AG5R", "secret", "portable"};
    EXPECT_EQ(session.eQSLGenerateInbox("202612100000", portable).Outcome, R::NothingNew);
    EXPECT_EQ(service.Requests().back().Target,
              "/qslcard/DownloadInBox.cfm?UserName=AG5R&Password=secret&QTHNickname=portable"
              "&RcvdSince=202612100000");
    EXPECT_EQ(service.Requests().back().Cookie, "");
    const TEQSLResult page = session.eQSLGenerateInbox(std::nullopt, portable);
    ASSERT_EQ(page.Outcome, R::Done) << page.Said;
    EXPECT_EQ(session.eQSLDownload(page.Link).Body, "Portable <EOH>\r\n");
}

// eQSL's own reason, as a reader sees it on the page: the first "Error:" in any case, tags out,
// blanks run together, to the line's end, and never an endless line whole.
TEST(ErrorOnPage, TheFirstErrorLineAsItReads) {
    const std::string longReason = "Error: " + std::string(600, 'x');
    const std::string accented = "Error: " + std::string(492, 'x') + "\xc3\xa9\xc3\xa9";
    struct Case {
        std::vector<std::string> page;
        std::string said;
    };
    for (const Case& c : {
             Case{{"<html>", "<P>Your file is ready</P>"}, ""},
             Case{{"<b>ERROR:</b>  No   such<br>user", "Error: second"}, "ERROR: No such user"},
             Case{{"see: <font color=red>error: Bad date</font> (try again)  "},
                  "error: Bad date (try again)"},
             Case{{longReason}, longReason.substr(0, 500)},
             // Not cut inside a letter's two bytes.
             Case{{accented}, accented.substr(0, 499)},
             // What a reader never sees: styles, scripts, comments, another word's end.
             Case{{"<style>", ".error:hover{color:red}", "</style><script>alert('Error: x')",
                   "</script><!-- Error: old", "-->TypeError: no", "<p>Error: Bad&nbsp;call</p>"},
                  "Error: Bad call"},
             // Entities a desktop's notice would read as its markup stay written so.
             Case{{"Error: &lt;b&gt; &#38; &#65;&quot;"}, "Error: &lt;b&gt; &#38; A\""},
             // Control characters, C1's among them, are blanks.
             Case{{"Error: a\x1b[31m b\xc2\x9b c"}, "Error: a [31m b c"},
         }) {
        EXPECT_EQ(ErrorOnPage(c.page), c.said) << c.page.front();
    }
}

TEST(EQSLGenerateInbox, LastMatchingLineWinsAndExtraTextStays) {
    TScriptedServer server(
        {Page("<LI><A HREF=\"downloadedfiles/first.txt\">.TXT file</A>\n"
              "<li><a href=\"downloadedfiles/lower.txt\">.txt file</a>\n"
              "  <li><a HREF=\"downloadedfiles/last.txt\" class=\"x\">.TXT file</a></li>  \n"
              "<p>done</p>")});
    TEQSLSession session = SessionFor("http://127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(session.eQSLGenerateInbox().Link,
              session.ServiceRoot + "/qslcard/downloadedfiles/last.txt\" class=\"x</li>");
}

TEST_F(EQSLClient, ExportPageThatFailsGivesNoLink) {
    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "secret")), Done200);
    service.SetFault("/qslcard/DownloadInBox.cfm", {.Stall = true});
    session.Timeout = ShortTimeout;
    const TEQSLResult result = session.eQSLGenerateInbox();
    EXPECT_EQ(result.Outcome, R::NoAnswer);
    EXPECT_EQ(result.Link, "");
}

TEST_F(EQSLClient, DownloadGivesTheBodyWhole) {
    service.SetInbox("<EOH>\r\n<CALL:4>AB1C <EOR>\r\n");
    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "secret")), Done200);
    const TEQSLResult download = session.eQSLDownload(service.Root() + TFakeEQSL::ExportPath);
    EXPECT_EQ(Said(download), Done200);
    EXPECT_EQ(download.Body, "<EOH>\r\n<CALL:4>AB1C <EOR>\r\n");
    EXPECT_TRUE(fs::is_empty(dir.Path())); // storing is the caller's
}

TEST_F(EQSLClient, DownloadsSayHowTheyEnded) {
    struct Case {
        const char* name;
        TFakeEQSL::TFault fault;
        TSaid said;
    };
    const std::string record = "<EOH>\r\n<CALL:4>AB1C <EOR>\r\n";
    const std::vector<Case> cases = {
        {.name = "error page",
         .fault = {.Status = 404, .Body = "<html>Not Found</html>"},
         .said = {R::HttpStatus, 404}},
        {.name = "busy", .fault = {.Status = 503, .Body = "busy"}, .said = {R::Refused, 503}},
        {.name = "cut body",
         .fault = {.Body = record + std::string(4000, 'x'), .CutBody = true},
         .said = {R::Cut, 200}},
        {.name = "cut by a clean close without a length",
         .fault = {.Body = record + std::string(4000, 'x'), .CutBody = true, .NoLength = true},
         .said = {R::NoInbox, 200}},
        {.name = "whole without a length",
         .fault = {.Body = record, .NoLength = true},
         .said = Done200},
        {.name = "silence", .fault = {.Stall = true}, .said = {R::NoAnswer, 0}},
    };
    session.Timeout = ShortTimeout;
    for (const Case& c : cases) {
        service.SetFault("/file", c.fault);
        const TEQSLResult download = session.eQSLDownload(service.Root() + "/file");
        EXPECT_EQ(Said(download), c.said) << c.name;
        EXPECT_EQ(download.Body, c.said == Done200 ? record : "") << c.name;
        service.ClearFault("/file");
    }
}

// An export whose length was not announced is an inbox only when its content ends a record: a
// connection that ended a few bytes into the next record must not pass as the whole inbox.
TEST_F(EQSLClient, AnExportCutAfterARecordIsNoInbox) {
    const auto contacts = GeneratedContacts(3);
    const std::string whole = InboxExport(contacts);
    const std::string cut =
        whole.substr(0, whole.find(RecordLine(contacts[2])) + std::string("<CA").size());
    ASSERT_TRUE(cut.ends_with("\n<CA")) << cut;
    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "secret")), Done200);
    const std::string link = service.Root() + TFakeEQSL::ExportPath;
    service.SetFault(TFakeEQSL::ExportPath, {.Body = cut, .NoLength = true});
    EXPECT_EQ(session.eQSLDownload(link).Outcome, R::NoInbox);
    service.SetFault(TFakeEQSL::ExportPath, {.Body = whole, .NoLength = true});
    EXPECT_EQ(session.eQSLDownload(link).Body, whole);
}

TEST_F(EQSLClient, CardImageIsFetchedFromItsDisplayPage) {
    service.SetAccount("AG5R", "secret", true);
    const std::string imagePath =
        service.AddCard({"Q1XYZ-P", "2012-03-15 09:30:00.0", "20M", "SSB", FakeJpeg("card one")});
    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "secret")), Done200);
    const std::string url = service.Root() +
                            "/qslcard/DisplayeQSL.cfm?Callsign=Q1XYZ-P&VisitorCallsign=AG5R&"
                            "QSODate=2012-03-15%2009:30:00.0&Band=20M&Mode=SSB";
    const TEQSLResult card = session.eQSLGetQSL(url);
    EXPECT_EQ(Said(card), Done200);
    EXPECT_EQ(card.Body, FakeJpeg("card one"));
    EXPECT_EQ(session.CardURL("AG5R", {"Q1XYZ-P", "20120315", "2012", "03", "15", "0930", "09",
                                       "30", "20M", "SSB"}),
              url);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].Path, imagePath);
    for (const auto& request : requests) {
        EXPECT_EQ(request.Host,
                  "127.0.0.1:" + service.Root().substr(service.Root().rfind(':') + 1));
    }
    EXPECT_EQ(requests[2].Cookie, "CFID=1234; LOGINCALLSIGN=AG5R; USEJPG=1");
}

TEST_F(EQSLClient, CardPagesWithOddImageLines) {
    struct Case {
        const char* name;
        std::string page;
        R::TOutcome outcome;
        std::string card; // empty: none
    };
    const std::string slowDownJpeg = FakeJpeg("Slow down and enjoy the view");
    service.SetFault("/img/a.jpg", {.Body = FakeJpeg("a"), .ContentType = "image/jpeg"});
    service.SetFault("/img/b.png", {.Body = FakePng("b"), .ContentType = "image/png"});
    service.SetFault("/img/view.jpg", {.Body = slowDownJpeg, .ContentType = "image/jpeg"});
    service.SetFault("/img/missing.jpg", {.Status = 404, .Body = "<html>Not found</html>"});
    service.SetFault("/img/busy.jpg", {.Body = "<html>Slow down, please</html>"});
    service.SetFault("/img/limit.jpg", {.Status = 429, .Body = "wait", .RetryAfter = "7"});
    service.SetFault("/img/oops.jpg", {.Status = 500, .Body = "<html>Oops</html>"});
    service.SetFault("/img/half.jpg",
                     {.Body = FakeJpeg("half").substr(0, 12), .ContentType = "image/jpeg"});
    service.SetFault("/img/reset.jpg",
                     {.Body = FakeJpeg("reset"), .CutBody = true, .ContentType = "image/jpeg"});
    const std::vector<Case> cases = {
        {.name = "two image lines: the last whole one wins",
         .page = "<img src=\"/img/a.jpg\" alt=\"\" />\n<IMG src=\"/img/b.png\" ALT=\"\" />\n<img "
                 "src=\"/img/b.png\" alt=\"\" />",
         .outcome = R::Done,
         .card = FakePng("b")},
        {.name = "later failures keep the earlier image",
         .page = "<img src=\"/img/a.jpg\" alt=\"\" />\n<img src=\"/img/missing.jpg\" alt=\"\" />",
         .outcome = R::Done,
         .card = FakeJpeg("a")},
        {.name = "an image that says slow down is a card",
         .page = "<img src=\"/img/view.jpg\" alt=\"\" />",
         .outcome = R::Done,
         .card = slowDownJpeg},
        {.name = "error page is no card",
         .page = "<img src=\"/img/missing.jpg\" alt=\"\" />",
         .outcome = R::NoCard},
        {.name = "the slow-down page is a refusal",
         .page = "<img src=\"/img/busy.jpg\" alt=\"\" />",
         .outcome = R::Refused},
        {.name = "429 is a refusal",
         .page = "<img src=\"/img/limit.jpg\" alt=\"\" />",
         .outcome = R::Refused},
        {.name = "500 is a server error",
         .page = "<img src=\"/img/oops.jpg\" alt=\"\" />",
         .outcome = R::ServerError},
        {.name = "half a JPEG in a whole answer was cut on the way",
         .page = "<img src=\"/img/half.jpg\" alt=\"\" />",
         .outcome = R::Cut},
        {.name = "an image whose answer broke off",
         .page = "<img src=\"/img/reset.jpg\" alt=\"\" />",
         .outcome = R::Cut},
        // A page that shows no image is what a lapsed session gets.
        {.name = "capital tag does not match",
         .page = "<IMG SRC=\"/img/a.jpg\" alt=\"\" />",
         .outcome = R::NoImage},
        {.name = "no marker", .page = "<p>no card here</p>", .outcome = R::NoImage},
        {.name = "link without slash stays on the host",
         .page = "<img src=\"img/a.jpg\" alt=\"\" />",
         .outcome = R::Done,
         .card = FakeJpeg("a")},
    };
    for (const Case& c : cases) {
        service.SetDisplayPage(c.page + "\r\n");
        const TEQSLResult card =
            session.eQSLGetQSL(service.Root() + "/qslcard/DisplayeQSL.cfm?Callsign=X");
        EXPECT_EQ(card.Outcome, c.outcome) << c.name;
        EXPECT_EQ(card.Body, c.card) << c.name;
        EXPECT_EQ(card.RetryAfter, c.name == std::string("429 is a refusal")
                                       ? std::optional(std::chrono::seconds(7))
                                       : std::nullopt)
            << c.name;
    }
}

TEST_F(EQSLClient, DisplayPageThatFailsSaysHow) {
    session.Timeout = ShortTimeout;
    const std::string page = service.Root() + "/qslcard/DisplayeQSL.cfm";
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Body = std::string(100, 'x'), .CutBody = true});
    EXPECT_EQ(session.eQSLGetQSL(page).Outcome, R::Cut);
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    EXPECT_EQ(session.eQSLGetQSL(page).Outcome, R::NoAnswer);
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Status = 503, .Body = "busy"});
    EXPECT_EQ(session.eQSLGetQSL(page).Outcome, R::Refused);
    // A slow-down page that shows the site's logo is a refusal all the same.
    service.SetFault("/qslcard/DisplayeQSL.cfm",
                     {.Body = "<p>Slow down</p>\r\n<img src=\"/logo.jpg\" alt=\"\" />\r\n"});
    EXPECT_EQ(session.eQSLGetQSL(page).Outcome, R::Refused);
}

TEST(EQSLClientTls, WholeExchangeOverTls) {
    TFakeEQSL service(true);
    service.SetInbox("<EOH>\r\n<CALL:4>AB1C<EOR>\r\n");
    TEQSLSession session = SessionFor(service.Root());
    ASSERT_EQ(Said(session.eQSLLogin("AG5R", "secret")), Done200);
    const std::string link = session.eQSLGenerateInbox().Link;
    ASSERT_EQ(link, service.Root() + TFakeEQSL::ExportPath);
    EXPECT_EQ(session.eQSLDownload(link).Body, "<EOH>\r\n<CALL:4>AB1C<EOR>\r\n");
}

// A certificate this computer does not trust is said as such by every operation, and not a byte
// of a request (the password, the session's cookies) reaches the server.
TEST(EQSLClientTls, EveryOperationSaysTheCertificateIsNotTrusted) {
    TFakeEQSL service(true);
    const std::string port = ParseAddress(service.Root())->Port;
    struct Case {
        const char* name;
        std::string root;
        const char* caFile;
    };
    for (const Case& c :
         {Case{.name = "unknown authority", .root = service.Root(), .caFile = "other-ca.pem"},
          Case{.name = "another host's certificate",
          .root = "https://127.0.0.1:" + port,
          .caFile = "ca.pem"}}) {
        TEQSLSession session = SessionFor(c.root);
        session.CAFile = TestCertificate(c.caFile);
        session.MyCookie = {"LOGINCALLSIGN=AG5R"};
        const TSaid untrusted{R::Untrusted, 500};
        EXPECT_EQ(Said(session.eQSLLogin("AG5R", "secret")), untrusted) << c.name;
        EXPECT_EQ(Said(session.eQSLGenerateInbox()), untrusted) << c.name;
        EXPECT_EQ(Said(session.eQSLDownload(c.root + TFakeEQSL::ExportPath)), untrusted) << c.name;
        EXPECT_EQ(Said(session.eQSLGetQSL(c.root + "/qslcard/DisplayeQSL.cfm")), untrusted)
            << c.name;
    }
    EXPECT_TRUE(service.Requests().empty());
}

// An https export that ran to a connection closed without TLS's closing message may have been cut
// on the way; its content decides, as for an export without a length.
TEST(EQSLClientTls, AnswersEndedWithoutTheTlsCloseAreJudgedByTheirContent) {
    const auto contacts = GeneratedContacts(3);
    const std::string whole = InboxExport(contacts);
    const std::string cutInARecord = whole.substr(0, whole.find(RecordLine(contacts[2])) + 20);
    for (const auto& [body, inbox] : {std::pair{whole, true}, std::pair{cutInARecord, false}}) {
        TScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body},
                               TScriptedServer::TEnd::Drop, true);
        const TEQSLResult download = SessionFor("").eQSLDownload(server.Address("/export.txt"));
        EXPECT_EQ(download.Outcome, inbox ? R::Done : R::NoInbox);
        EXPECT_EQ(download.Body, inbox ? body : "");
    }
    // Nothing in a card page shows its end: one that may have been cut is a cut answer.
    TScriptedServer page({"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                          "<img src=\"/card.jpg\" alt=\"\" />\r\n"},
                         TScriptedServer::TEnd::Drop, true);
    EXPECT_EQ(SessionFor("").eQSLGetQSL(page.Address("/qslcard/DisplayeQSL.cfm")).Outcome, R::Cut);
}
