// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/errors.h"
#include "fake_eqsl.h"
#include "scripted_server.h"
#include "temp_dir.h"
#include "eqsl/eqsl_session.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace tarvelin;
using namespace tarvelin::testing;
namespace fs = std::filesystem;

namespace {

// Drives a session through login, finding the export link, downloading the export and fetching a
// card image, and checks how each step reports success or failure. The fake service plays the
// whole exchange and can be given a fault for a path; the scripted server sends one raw answer,
// for replies the fake would not give. Login fills MyCookie, which later requests send along; the
// link from eQSLGenerateInbox goes to eQSLDownload, while eQSLGetQSL reads a display page and then
// fetches the image it shows. Most checks reduce a result to outcome and status, with Done200 as
// the good case.
constexpr int ShortTimeout = 500;

// The certificate file matters only for https. Tests that pass whole addresses to the operations
// leave root empty.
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

std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class EQSLClient : public ::testing::Test {
  protected:
    TFakeEQSL service;
    // Takes its address from service, which must therefore stay declared first.
    TEQSLSession session = SessionFor(service.Root());
    TTempDir dir;
};

TEST_F(EQSLClient, LoginKeepsTheSessionAndTheCardFormat) {
    service.SetAccount("AG5R", "p&s=w%r#d x", true);
    EXPECT_EQ(session.eQSLLogin("ag5r", "p&s=w%r#d x"), "");
    EXPECT_EQ(session.MyCookie, "CFID=1234\r\nLOGINCALLSIGN=AG5R\r\nUSEJPG=1\r\n");
    EXPECT_TRUE(session.eQSLUseJPG());
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Target, "/qslcard/LoginFinish.cfm?Callsign=ag5r&EnteredPassword="
                                  "p%26s%3Dw%25r%23d%20x&Login=Go");
    EXPECT_EQ(requests[0].Cookie, "");
}

TEST_F(EQSLClient, FailedLoginKeepsTheEarlierSession) {
    service.SetAccount("AG5R", "secret", false);
    ASSERT_EQ(session.eQSLLogin("AG5R", "secret"), "");
    EXPECT_FALSE(session.eQSLUseJPG());
    const std::string before = session.MyCookie;
    EXPECT_EQ(session.eQSLLogin("AG5R", "wrong"), "200");
    EXPECT_EQ(session.MyCookie, before);
    EXPECT_EQ(service.Requests().back().Cookie, "");
}

TEST(EQSLLogin, AnswersThatAreNoLogin) {
    struct Case {
        const char* name;
        std::string answer;
        std::string result;
        bool useJpg;
    };
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    const std::vector<Case> cases = {
        {"lower-case cookie name and value 0",
         ok + "Set-Cookie: LOGINCALLSIGN=AG5R\r\nSet-Cookie: usejpg=1\r\n\r\n", "", false},
        {"USEJPG=0", ok + "Set-Cookie: LOGINCALLSIGN=AG5R\r\nSet-Cookie: USEJPG=0\r\n\r\n", "",
         false},
        {"call in lower case",
         ok + "Set-Cookie: LOGINCALLSIGN=ag5r\r\nSet-Cookie: USEJPG=1\r\n\r\n", "200", true},
        {"no cookies", ok + "\r\nbad password", "200", false},
        {"redirect", "HTTP/1.0 302 Found\r\nLocation: /x\r\nSet-Cookie: LOGINCALLSIGN=AG5R\r\n\r\n",
         "302", false},
        {"no status line", "<html>oops</html>\r\n", "0", false},
    };
    for (const Case& c : cases) {
        TScriptedServer server({c.answer});
        TEQSLSession session = SessionFor("http://127.0.0.1:" + std::to_string(server.Port()));
        session.MyCookie = "old=1\r\n";
        EXPECT_EQ(session.eQSLLogin("ag5r", "pw"), c.result) << c.name;
        EXPECT_EQ(session.eQSLUseJPG(), c.useJpg) << c.name;
        EXPECT_EQ(session.MyCookie, c.result.empty() ? session.MyCookie : "old=1\r\n") << c.name;
    }
    TEQSLSession unreachable = SessionFor("http://127.0.0.1:1");
    EXPECT_EQ(unreachable.eQSLLogin("AG5R", "pw"), "500");
}

TEST(EQSLLogin, SecondLoginReplacesTheSessionWhole) {
    TEQSLSession session;
    for (const std::string cookies : {"Set-Cookie: A=1\r\nSet-Cookie: LOGINCALLSIGN=AG5R\r\n",
                                      "Set-Cookie: LOGINCALLSIGN=AG5R\r\nSet-Cookie: B=2\r\n"}) {
        TScriptedServer server({"HTTP/1.0 200 OK\r\n" + cookies + "\r\n"});
        session.ServiceRoot = "http://127.0.0.1:" + std::to_string(server.Port());
        ASSERT_EQ(session.eQSLLogin("AG5R", "pw"), "");
    }
    EXPECT_EQ(session.MyCookie, "LOGINCALLSIGN=AG5R\r\nB=2\r\n");
}

TEST_F(EQSLClient, ExportLinkOnlyForTheLoggedInSession) {
    EXPECT_EQ(session.eQSLGenerateInbox(), "");
    ASSERT_EQ(session.eQSLLogin("AG5R", "secret"), "");
    EXPECT_EQ(session.eQSLGenerateInbox(), service.Root() + TFakeEQSL::ExportPath);
    EXPECT_EQ(service.Requests().back().Cookie, "CFID=1234; LOGINCALLSIGN=AG5R; USEJPG=1");
}

TEST(EQSLGenerateInbox, LastMatchingLineWinsAndExtraTextStays) {
    TScriptedServer server(
        {Page("<LI><A HREF=\"downloadedfiles/first.txt\">.TXT file</A>\n"
              "<li><a href=\"downloadedfiles/lower.txt\">.txt file</a>\n"
              "  <li><a HREF=\"downloadedfiles/last.txt\" class=\"x\">.TXT file</a></li>  \n"
              "<p>done</p>")});
    TEQSLSession session = SessionFor("http://127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(session.eQSLGenerateInbox(),
              session.ServiceRoot + "/qslcard/downloadedfiles/last.txt\" class=\"x</li>");
}

TEST_F(EQSLClient, ExportPageThatFailsGivesNoLink) {
    ASSERT_EQ(session.eQSLLogin("AG5R", "secret"), "");
    service.SetFault("/qslcard/DownloadInBox.cfm", {.Stall = true});
    session.Timeout = ShortTimeout;
    EXPECT_EQ(session.eQSLGenerateInbox(), "");
}

TEST_F(EQSLClient, DownloadStoresTheBodyWhole) {
    service.SetInbox("<EOH>\r\n<CALL:4>AB1C <EOR>\r\n");
    ASSERT_EQ(session.eQSLLogin("AG5R", "secret"), "");
    const std::string target = dir.Write("inbox.tmp", "an older and much longer inbox file");
    EXPECT_EQ(session.eQSLDownload(service.Root() + TFakeEQSL::ExportPath, target), "");
    EXPECT_EQ(ReadWholeFile(target), "<EOH>\r\n<CALL:4>AB1C <EOR>\r\n");
    service.SetInbox("");
    EXPECT_EQ(session.eQSLDownload(service.Root() + TFakeEQSL::ExportPath, target), "");
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"inbox.tmp"});
}

TEST_F(EQSLClient, FailedDownloadsLeaveTheTargetAlone) {
    struct Case {
        const char* name;
        TFakeEQSL::TFault fault;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"error page", {.Status = 404, .Body = "<html>Not Found</html>"}, "404"},
        {"server error", {.Status = 500, .Body = "<html>Oops</html>"}, "500"},
        {"cut body", {.Body = std::string(4000, 'x'), .CutBody = true}, "NoOK"},
        {"silence", {.Stall = true}, "NoOK"},
    };
    session.Timeout = ShortTimeout;
    for (const Case& c : cases) {
        service.SetFault("/file", c.fault);
        const std::string existing = dir.Write("existing.jpg", "earlier content");
        EXPECT_EQ(session.eQSLDownload(service.Root() + "/file", existing), c.result) << c.name;
        EXPECT_EQ(ReadWholeFile(existing), "earlier content") << c.name;
        EXPECT_EQ(session.eQSLDownload(service.Root() + "/file", (dir.Path() / "new.jpg").string()),
                  c.result)
            << c.name;
        EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"existing.jpg"}) << c.name;
    }
}

TEST_F(EQSLClient, TargetThatCannotBeCreatedRaises) {
    service.SetFault("/file", {.Body = "data"});
    const std::string target = (dir.Path() / "missing" / "card.jpg").string();
    try {
        session.eQSLDownload(service.Root() + "/file", target);
        FAIL() << "expected an error";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to open file \"" + target + "\"");
    }
}

TEST_F(EQSLClient, WriteErrorRemovesThePartAndKeepsTheOldFile) {
    service.SetFault("/file", {.Body = std::string(64 * 1024, 'x')});
    const std::string target = dir.Write("card.jpg", "old card");
    // A file size limit makes the disk "full" after 4 KiB for this process only.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &tiny);
    EXPECT_THROW(session.eQSLDownload(service.Root() + "/file", target), EWriteError);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(ReadWholeFile(target), "old card");
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"card.jpg"});
}

TEST_F(EQSLClient, ACardNameThatFitsIsStoredWhateverItsLength) {
    service.SetFault("/file", {.Body = FakeJpeg("long")});
    const std::string target = (dir.Path() / (std::string(246, 'n') + ".jpg")).string();
    EXPECT_EQ(session.eQSLDownload(service.Root() + "/file", target), "");
    EXPECT_EQ(ReadWholeFile(target), FakeJpeg("long"));
    EXPECT_EQ(Files(dir.Path()).size(), 1u);
}

TEST_F(EQSLClient, CardImageIsFetchedFromItsDisplayPage) {
    service.SetAccount("AG5R", "secret", true);
    const std::string imagePath =
        service.AddCard({"Q1XYZ-P", "2012-03-15 09:30:00.0", "20M", "SSB", FakeJpeg("card one")});
    ASSERT_EQ(session.eQSLLogin("AG5R", "secret"), "");
    const std::string url = service.Root() +
                            "/qslcard/DisplayeQSL.cfm?Callsign=Q1XYZ-P&VisitorCallsign=AG5R&"
                            "QSODate=2012-03-15%2009:30:00.0&Band=20M&Mode=SSB";
    const std::string target = (dir.Path() / "card.jpg").string();
    EXPECT_TRUE(session.eQSLGetQSL(url, target));
    EXPECT_EQ(ReadWholeFile(target), FakeJpeg("card one"));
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
        bool result;
        std::string content; // empty: no file
    };
    service.SetFault("/img/a.jpg", {.Body = FakeJpeg("a")});
    service.SetFault("/img/b.png", {.Body = FakePng("b")});
    service.SetFault("/img/missing.jpg", {.Status = 404, .Body = "<html>Not found</html>"});
    service.SetFault("/img/busy.jpg", {.Body = "<html>Slow down, please</html>"});
    service.SetFault("/img/half.jpg", {.Body = FakeJpeg("half").substr(0, 12)});
    const std::vector<Case> cases = {
        {"two image lines: the last stored wins",
         "<img src=\"/img/a.jpg\" alt=\"\" />\n<IMG src=\"/img/b.png\" ALT=\"\" />\n<img "
         "src=\"/img/b.png\" alt=\"\" />",
         true, FakePng("b")},
        {"later failures keep the earlier image",
         "<img src=\"/img/a.jpg\" alt=\"\" />\n<img src=\"/img/missing.jpg\" alt=\"\" />", true,
         FakeJpeg("a")},
        {"error page is no card", "<img src=\"/img/missing.jpg\" alt=\"\" />", false, ""},
        {"html answer is no card", "<img src=\"/img/busy.jpg\" alt=\"\" />", false, ""},
        {"half a JPEG in a whole answer is no card", "<img src=\"/img/half.jpg\" alt=\"\" />",
         false, ""},
        {"capital tag does not match", "<IMG SRC=\"/img/a.jpg\" alt=\"\" />", false, ""},
        {"no marker", "<p>no card here</p>", false, ""},
        {"link without slash stays on the host", "<img src=\"img/a.jpg\" alt=\"\" />", true,
         FakeJpeg("a")},
    };
    for (const Case& c : cases) {
        service.SetDisplayPage(c.page + "\r\n");
        const std::string target = (dir.Path() / "card.jpg").string();
        fs::remove(target);
        EXPECT_EQ(
            session.eQSLGetQSL(service.Root() + "/qslcard/DisplayeQSL.cfm?Callsign=X", target),
            c.result)
            << c.name;
        EXPECT_EQ(fs::exists(target) ? ReadWholeFile(target) : "", c.content) << c.name;
        EXPECT_EQ(Files(dir.Path()).size(), c.content.empty() ? 0u : 1u) << c.name;
    }
}

TEST_F(EQSLClient, DisplayPageThatFailsIsNoCard) {
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Body = std::string(100, 'x'), .CutBody = true});
    EXPECT_FALSE(session.eQSLGetQSL(service.Root() + "/qslcard/DisplayeQSL.cfm",
                                    (dir.Path() / "c.jpg").string()));
    EXPECT_TRUE(Files(dir.Path()).empty());
}

TEST(EQSLClientTls, WholeExchangeOverTls) {
    TFakeEQSL service(true);
    service.SetInbox("<CALL:4>AB1C<EOR>\r\n");
    TEQSLSession session = SessionFor(service.Root());
    ASSERT_EQ(session.eQSLLogin("AG5R", "secret"), "");
    const std::string link = session.eQSLGenerateInbox();
    ASSERT_EQ(link, service.Root() + TFakeEQSL::ExportPath);
    TTempDir dir;
    const std::string target = (dir.Path() / "inbox.tmp").string();
    EXPECT_EQ(session.eQSLDownload(link, target), "");
    EXPECT_EQ(eQSLCountInbox(target), 1);
}
