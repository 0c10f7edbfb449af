// SPDX-License-Identifier: GPL-3.0-or-later
// Name look-ups as an exchange meets them: a name server that never answers ends neither a Stop
// nor the exchange's limit late, and what needs no name server never asks one.
#include "core/http/http_send.h"
#include "core/platform/name_lookup.h"
#include "core/platform/stop_signal.h"
#include "http_test_client.h"
#include "raw_socket.h"
#include "scripted_server.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

// A name server on 127.0.0.1 that takes every query and never answers.
class TSilentNameServer {
  public:
    explicit TSilentNameServer(int readTimeoutMs = 10000)
        : socket_(BindUdpOnLoopback(port_, readTimeoutMs)) {}
    ~TSilentNameServer() { CloseRaw(socket_); }
    TSilentNameServer(const TSilentNameServer&) = delete;
    TSilentNameServer& operator=(const TSilentNameServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Waits for the next query; false when none came within the read timeout.
    bool Asked() {
        char query[512];
        return ReceiveRaw(socket_, query, sizeof query) > 0;
    }

  private:
    int port_ = 0;
    TRawSocket socket_;
};

} // namespace

// A name server that never answers must not hold a Stop up until the system gives up on it.
TEST(NameLookup, AStopEndsANameLookUpThatIsNotAnswered) {
    TSilentNameServer names;
    TStopSignal stop;
    THTTPSend http = TestClient(60000);
    http.NameServers = names.Address();
    http.Stop = &stop;
    bool asked = false;
    std::chrono::steady_clock::time_point raised;
    std::thread stopper([&] {
        asked = names.Asked();
        raised = std::chrono::steady_clock::now();
        stop.Raise();
    });
    const THTTPResult result = http.Exchange("GET", "http://cards.example.test/");
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(result.End, TExchangeEnd::Stopped);
    // The exchange would wait a minute for the name otherwise.
    EXPECT_LT(ended - raised, std::chrono::seconds(5));
}

TEST(NameLookup, ANameLookUpThatIsNotAnsweredEndsByTheExchangesLimit) {
    TSilentNameServer names;
    THTTPSend http = TestClient(60000);
    http.NameServers = names.Address();
    http.ExchangeLimit = 500;
    const auto start = std::chrono::steady_clock::now();
    const THTTPResult result = http.Exchange("GET", "http://cards.example.test/");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(names.Asked());
    EXPECT_EQ(result.End, TExchangeEnd::NoConnection);
    EXPECT_GE(took, std::chrono::milliseconds(500));
    EXPECT_LT(took, std::chrono::seconds(5)); // far from the look-up's own minute
}

// Address literals and localhost are known without asking a name server.
TEST(NameLookup, LiteralsAndLocalhostNeedNoNameServer) {
    TSilentNameServer names(200);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        TScriptedServer server({OkAnswer("", "here")});
        THTTPSend http = TestClient();
        http.NameServers = names.Address();
        EXPECT_TRUE(http.Exchange("GET", "http://" + std::string(host) + ":" +
                                             std::to_string(server.Port()) + "/")
                        .Whole())
            << host;
        EXPECT_EQ(http.Document, "here") << host;
    }
    EXPECT_FALSE(names.Asked());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const platform::TNameLookup lookup =
        platform::LookUpHost("::1", "80", deadline, platform::NoWake, names.Address());
    EXPECT_EQ(lookup.End, platform::TLookupEnd::Found);
    EXPECT_EQ(lookup.Addresses.size(), 1u);
}
