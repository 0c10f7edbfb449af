// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/http/http_send.h"
#include "core/platform/stop_signal.h"
#include "http_test_client.h"
#include "raw_socket.h"
#include "scripted_server.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace tarvelin;
using namespace tarvelin::testing;
using tarvelin::testing::TestCertificate;
using tarvelin::testing::TScriptedServer;

namespace {

constexpr int ShortTimeout = 300;

} // namespace

TEST(THTTPSend, NewObjectValues) {
    const THTTPSend http;
    EXPECT_TRUE(http.Headers.empty() && http.Document.empty() && http.Cookies.empty());
    EXPECT_EQ(http.ResultCode, 0);
    EXPECT_EQ(http.MimeType, "text/html");
    EXPECT_EQ(http.Timeout, 90000);
    EXPECT_EQ(http.Protocol, "1.0");
    EXPECT_TRUE(http.KeepAlive);
    EXPECT_EQ(http.KeepAliveTimeout, 300);
    EXPECT_EQ(http.UserAgent, "Mozilla/4.0 (compatible; Synapse)");
    EXPECT_TRUE(http.ProxyHost.empty());
    EXPECT_TRUE(http.AddPortNumberToHost);
}

TEST(THTTPSend, ClearKeepsCookies) {
    THTTPSend http;
    http.Headers = {"a"};
    http.Document = "b";
    http.MimeType = "image/png";
    http.Cookies = {"c=1"};
    http.Clear();
    EXPECT_TRUE(http.Headers.empty() && http.Document.empty());
    EXPECT_EQ(http.MimeType, "text/html");
    EXPECT_EQ(http.Cookies, std::vector<std::string>{"c=1"});
}

TEST(THTTPSend, SendsExactlyTheRequestLines) {
    TScriptedServer server({OkAnswer("Content-Type: text/plain\r\n", "body\nline two\r\n")});
    THTTPSend http = TestClient();
    http.SetCookiesText("LOGINCALLSIGN=AG5R\r\nUSEJPG=1\r\n");
    ASSERT_TRUE(http.Exchange("get", server.Address("/qslcard/a%20b.cfm?x=%26&y")).Whole());
    EXPECT_EQ(server.Request(), "GET /qslcard/a%20b.cfm?x=%26&y HTTP/1.0\r\n"
                                "Host: localhost:" +
                                    std::to_string(server.Port()) +
                                    "\r\n"
                                    "Keep-Alive: 300\r\n"
                                    "Connection: keep-alive\r\n"
                                    "Cookie: LOGINCALLSIGN=AG5R; USEJPG=1\r\n"
                                    "User-Agent: Mozilla/4.0 (compatible; Synapse)\r\n\r\n");
    EXPECT_EQ(http.ResultCode, 200);
    EXPECT_EQ(http.Document, "body\nline two\r\n");
    EXPECT_EQ(http.DocumentLines(), (std::vector<std::string>{"body", "line two"}));
    EXPECT_EQ(http.MimeType, "text/plain");
}

TEST(THTTPSend, NoCookieLineWithoutCookiesAndRootTarget) {
    TScriptedServer server({OkAnswer("", "")});
    THTTPSend http = TestClient();
    ASSERT_TRUE(http.Exchange("GET", "localhost:" + std::to_string(server.Port())).Whole());
    EXPECT_EQ(server.Request(),
              "GET / HTTP/1.0\r\nHost: localhost:" + std::to_string(server.Port()) +
                  "\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n"
                  "User-Agent: Mozilla/4.0 (compatible; Synapse)\r\n\r\n");
}

TEST(THTTPSend, SetCookieRules) {
    TScriptedServer server({OkAnswer("Set-Cookie:  Session = abc ; path=/; expires=never\r\n"
                                     "set-cookie: USEJPG=1\r\n"
                                     "SET-COOKIE: token=a=b==\r\n"
                                     "Set-Cookie: session=second\r\n"
                                     "Set-Cookie: empty=\r\n",
                                     "")});
    THTTPSend http = TestClient();
    http.Cookies = {"=odd", "keep=1"};
    ASSERT_TRUE(http.Exchange("GET", server.Address()).Whole());
    EXPECT_EQ(http.Cookies, (std::vector<std::string>{"=odd", "keep=1", "session=second",
                                                      "USEJPG=1", "token=a=b==", "empty="}));
}

TEST(THTTPSend, CookiesPastTheLimitFailTheAnswerAndChangeNothing) {
    std::vector<std::string> headers;
    for (int i = 0; i < 299; ++i) {
        headers.push_back("Set-Cookie: c" + std::to_string(i) + "=" + std::to_string(i));
    }
    headers.push_back("Set-Cookie: KEEP=replaced"); // a known name costs no room
    std::vector<std::string> cookies = {"keep=1"};
    ASSERT_TRUE(ApplySetCookieHeaders(headers, cookies, 300));
    EXPECT_EQ(cookies.size(), 300u);
    EXPECT_EQ(cookies.front(), "KEEP=replaced");
    const std::vector<std::string> full = cookies;
    EXPECT_FALSE(
        ApplySetCookieHeaders({"Set-Cookie: c0=again", "Set-Cookie: one=more"}, cookies, 300));
    EXPECT_EQ(cookies, full);
}

TEST(THTTPSend, CookieTextForm) {
    THTTPSend http;
    http.SetCookiesText("a=1\r\nb=2\rc=3\nd=4\r\n");
    EXPECT_EQ(http.Cookies, (std::vector<std::string>{"a=1", "b=2", "c=3", "d=4"}));
    EXPECT_EQ(http.CookiesText(), "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
    http.SetCookiesText("");
    EXPECT_TRUE(http.Cookies.empty());
    EXPECT_EQ(http.CookiesText(), "");
}

TEST(THTTPSend, RedirectIsTheResult) {
    TScriptedServer server(
        {"HTTP/1.0 302 Found\r\nLocation: http://elsewhere.invalid/\r\nSet-Cookie: a=1\r\n\r\n"});
    THTTPSend http = TestClient();
    EXPECT_TRUE(http.Exchange("GET", server.Address()).Whole());
    EXPECT_EQ(http.ResultCode, 302);
    EXPECT_EQ(http.Document, "");
    EXPECT_EQ(http.Cookies, std::vector<std::string>{"a=1"});
}

TEST(THTTPSend, FailureResults) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        TScriptedServer::TEnd end;
        int code;
        std::vector<std::string> cookies;
        TExchangeEnd ended;
    };
    using E = TScriptedServer::TEnd;
    const std::vector<Case> cases = {
        {.name = "silent after accept",
         .pieces = {},
         .end = E::Silent,
         .code = 0,
         .cookies = {"old=1"},
         .ended = TExchangeEnd::NoAnswer},
        {.name = "closed without a line",
         .pieces = {},
         .end = E::Close,
         .code = 0,
         .cookies = {"old=1"},
         .ended = TExchangeEnd::NoAnswer},
        {.name = "closed in the headers",
         .pieces = {"HTTP/1.0 200 OK\r\nSet-Cookie: new=1\r\n"},
         .end = E::Close,
         .code = 200,
         .cookies = {"old=1"},
         .ended = TExchangeEnd::Cut},
        {.name = "closed mid-body",
         .pieces = {"HTTP/1.0 200 OK\r\nSet-Cookie: new=1\r\nContent-Length: 10\r\n\r\n01234"},
         .end = E::Close,
         .code = 200,
         .cookies = {"old=1", "new=1"},
         .ended = TExchangeEnd::Cut},
        {.name = "silent mid-body",
         .pieces = {"HTTP/1.0 200 OK\r\nSet-Cookie: new=1\r\n\r\npartial"},
         .end = E::Silent,
         .code = 200,
         .cookies = {"old=1", "new=1"},
         .ended = TExchangeEnd::TimedOut},
        {.name = "too many headers",
         .pieces = {"HTTP/1.0 200 OK\r\n" +
                    [] {
                        std::string lines;
                        for (int i = 0; i < 300; ++i) {
                            lines += "Set-Cookie: n" + std::to_string(i) + "=1\r\n";
                        }
                        return lines;
                    }() +
                    "\r\nbody"},
         .end = E::Close,
         .code = 200,
         .cookies = {"old=1"},
         .ended = TExchangeEnd::TooLarge},
    };
    for (const Case& c : cases) {
        TScriptedServer server(c.pieces, c.end);
        THTTPSend http = TestClient(ShortTimeout);
        http.Cookies = {"old=1"};
        const THTTPResult result = http.Exchange("GET", server.Address());
        EXPECT_EQ(result.End, c.ended) << c.name;
        EXPECT_EQ(result.Status, c.code) << c.name;
        EXPECT_EQ(http.ResultCode, c.code) << c.name;
        EXPECT_EQ(http.Cookies, c.cookies) << c.name;
    }
}

TEST(THTTPSend, AResetInABodyWithoutLengthIsNoEnd) {
    if (tarvelin::testing::UnderWine()) {
        // The reset does go out (a Linux peer sees ECONNRESET), but Wine's recv hands the
        // program an orderly end (0) where Windows reports WSAECONNRESET, whatever the sender.
        GTEST_SKIP() << "Wine reports a reset connection as an orderly end";
    }
    // How much of the answer arrives before the reset is up to the network; never a whole body.
    TScriptedServer server({"HTTP/1.0 200 OK\r\n\r\npartial"}, TScriptedServer::TEnd::Reset);
    THTTPSend http = TestClient(ShortTimeout);
    EXPECT_FALSE(http.Exchange("GET", server.Address()).Whole());
}

TEST(THTTPSend, SizedAnswerEndsWithoutWaitingForTheClose) {
    // The server keeps the connection open, as keep-alive invites it to.
    TScriptedServer server({OkAnswer("", "ok")}, TScriptedServer::TEnd::Silent);
    THTTPSend http = TestClient(ShortTimeout);
    EXPECT_TRUE(http.Exchange("GET", server.Address()).Whole());
    EXPECT_EQ(http.Document, "ok");
}

TEST(THTTPSend, UnreachableHostsGive500) {
    for (const char* url :
         {"http://no-such-host.invalid/", "http://127.0.0.1:1/", "ftp://localhost/"}) {
        THTTPSend http = TestClient(ShortTimeout);
        EXPECT_EQ(http.Exchange("GET", url).End, TExchangeEnd::NoConnection) << url;
        EXPECT_EQ(http.ResultCode, 500) << url;
    }
}

TEST(THTTPSend, AConnectThatIsNotAnsweredEndsWithTheTimeout) {
    tarvelin::testing::TDeafPort deaf;
    THTTPSend http = TestClient(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.Exchange("GET", deaf.Root() + "/").Whole());
    EXPECT_EQ(http.ResultCode, 500);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(THTTPSend, AStopEndsAStalledExchangeAtOnce) {
    TScriptedServer server({"HTTP/1.0 200 OK\r\n\r\npartial"}, TScriptedServer::TEnd::Silent);
    TStopSignal stop;
    THTTPSend http = TestClient(60000);
    http.Stop = &stop;
    std::thread stopper([&] {
        server.Request(); // the answer is out and the server is silent
        stop.Raise();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(http.Exchange("GET", server.Address()).Whole());
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(THTTPSend, AHandshakeThatTricklesEndsByTheExchangesLimit) {
    // A server that opens a TLS record of 16 KiB and sends it a byte every 50 ms: each byte would
    // start the wait for data afresh, so only the exchange's own limit can end the handshake.
    int port = 0;
    TRawSocket listener = ListenOnLoopback(1, port);
    std::atomic<bool> done = false;
    std::thread trickler([&] {
        TRawSocket peer = AcceptPeer(listener);
        const char header[] = {0x16, 0x03, 0x03, 0x40, 0x00};
        bool open = SendAll(peer, header, sizeof header);
        while (open && !done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the trickle's pace
            open = SendAll(peer, "x", 1);
        }
        CloseRaw(peer);
    });
    THTTPSend http = TestClient(200);
    http.ExchangeLimit = 600;
    const auto start = std::chrono::steady_clock::now();
    const THTTPResult result =
        http.Exchange("GET", "https://localhost:" + std::to_string(port) + "/");
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    trickler.join();
    CloseRaw(listener);
    EXPECT_EQ(result.End, TExchangeEnd::NoConnection);
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(THTTPSend, TlsWithTheTrustedCertificate) {
    TScriptedServer server({OkAnswer("Set-Cookie: s=1\r\n", "secret page")},
                           TScriptedServer::TEnd::Close, true);
    THTTPSend http = TestClient();
    ASSERT_TRUE(http.Exchange("GET", server.Address("/qslcard/x?y=1")).Whole());
    EXPECT_EQ(http.Document, "secret page");
    EXPECT_EQ(http.Cookies, std::vector<std::string>{"s=1"});
    EXPECT_TRUE(server.Request().starts_with("GET /qslcard/x?y=1 HTTP/1.0\r\nHost: localhost:"));
}

// A TLS stream that ends without its closing message may have been cut on the way: an answer
// that ran to that end is kept, but said to be unconfirmed, so that its content decides.
TEST(THTTPSend, AnEndWithoutTheTlsCloseIsReported) {
    using E = TScriptedServer::TEnd;
    const std::string toTheEnd = "HTTP/1.0 200 OK\r\n\r\nall of it";
    const struct {
        const char* name;
        bool tls;
        std::string answer;
        E end;
        TExchangeEnd ended;
        bool unconfirmed;
    } cases[] = {
        {"closing message", true, toTheEnd, E::Close, TExchangeEnd::Whole, false},
        {"no closing message", true, toTheEnd, E::Drop, TExchangeEnd::Whole, true},
        {"length met", true, OkAnswer("", "all of it"), E::Drop, TExchangeEnd::Whole, false},
        {"length not met", true, "HTTP/1.0 200 OK\r\nContent-Length: 99\r\n\r\nall of it", E::Drop,
         TExchangeEnd::Cut, false},
        // Plain TCP has no closing message of its own to miss.
        {"plain", false, toTheEnd, E::Drop, TExchangeEnd::Whole, false},
    };
    for (const auto& c : cases) {
        TScriptedServer server({c.answer}, c.end, c.tls);
        THTTPSend http = TestClient();
        const THTTPResult result = http.Exchange("GET", server.Address());
        EXPECT_EQ(result.End, c.ended) << c.name;
        EXPECT_EQ(result.CloseUnconfirmed, c.unconfirmed) << c.name;
        if (result.Whole()) {
            EXPECT_EQ(http.Document, "all of it") << c.name;
        }
    }
}

TEST(THTTPSend, TlsRefusesWrongHostOrUntrustedCertificate) {
    struct Case {
        const char* name;
        const char* host;
        const char* caFile;
        const char* shown = "server.pem";
    };
    for (const Case c :
         {Case{.name = "wrong host name", .host = "127.0.0.1", .caFile = "ca.pem"},
          Case{.name = "untrusted CA", .host = "localhost", .caFile = "other-ca.pem"},
          Case{.name = "expired", .host = "localhost", .caFile = "ca.pem", .shown = "expired.pem"},
          // The system's own authorities (on Windows those of its certificate store) do not
          // know the test CA either.
          Case{.name = "the system's authorities", .host = "localhost", .caFile = ""}}) {
        TScriptedServer server({OkAnswer("", "must not be read")}, TScriptedServer::TEnd::Close,
                               true, c.shown);
        THTTPSend http = TestClient();
        http.CAFile = *c.caFile != '\0' ? TestCertificate(c.caFile) : "";
        const THTTPResult result = http.Exchange("GET", std::string("https://") + c.host + ":" +
                                                            std::to_string(server.Port()) + "/");
        EXPECT_EQ(result.End, TExchangeEnd::Untrusted) << c.name;
        EXPECT_FALSE(result.Answered()) << c.name;
        EXPECT_EQ(http.ResultCode, 500) << c.name;
        EXPECT_EQ(http.Document, "") << c.name;
        EXPECT_EQ(server.Request(), "") << c.name; // not a byte of the request went out
    }
}
