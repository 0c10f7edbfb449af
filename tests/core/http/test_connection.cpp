// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/http/connection.h"
#include "core/http/http_send.h"
#include "core/platform/stop_signal.h"
#include "scripted_server.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>

using namespace tarvelin;
using namespace tarvelin::testing;

// Why a connection did not open, as the exchange passes it on: a certificate that is not trusted
// is told apart from a server that is not there, and from a stop.
TEST(TConnection, OpenSaysWhyThereIsNoConnection) {
    enum class TWhere { Server, ClosedPort, DeafPort };
    const struct {
        const char* name;
        TWhere where;
        bool tls;
        const char* host;
        const char* caFile;
        bool stopped;
        std::optional<TExchangeEnd> ended; // none: it opened
    } cases[] = {
        {"trusted", TWhere::Server, true, "localhost", "ca.pem", false, std::nullopt},
        {"unknown authority", TWhere::Server, true, "localhost", "other-ca.pem", false,
         TExchangeEnd::Untrusted},
        {"another host's certificate", TWhere::Server, true, "127.0.0.1", "ca.pem", false,
         TExchangeEnd::Untrusted},
        {"closed port, plain", TWhere::ClosedPort, false, "127.0.0.1", "", false,
         TExchangeEnd::NoConnection},
        {"closed port, TLS", TWhere::ClosedPort, true, "localhost", "ca.pem", false,
         TExchangeEnd::NoConnection},
        {"stopped while connecting", TWhere::DeafPort, true, "127.0.0.1", "ca.pem", true,
         TExchangeEnd::Stopped},
    };
    for (const auto& c : cases) {
        TScriptedServer server({}, TScriptedServer::TEnd::Silent, true);
        TDeafPort deaf;
        TStopSignal stop;
        if (c.stopped) {
            stop.Raise();
        }
        const std::string port = c.where == TWhere::Server     ? std::to_string(server.Port())
                                 : c.where == TWhere::DeafPort ? ParseAddress(deaf.Root())->Port
                                                               : "1";
        const auto start = std::chrono::steady_clock::now();
        const TOpenResult opened = TConnection::Open({c.tls, c.host, port, ""}, 5000,
                                                     TestCertificate(c.caFile), stop.WaitHandle());
        EXPECT_EQ(opened.Opened(), !c.ended) << c.name;
        if (c.ended) {
            EXPECT_EQ(opened.End, *c.ended) << c.name;
        } else if (opened.Opened()) {
            // Closed only once the server has read it: a connection dropped with the server's
            // session tickets unread would reset the server's writing of them.
            EXPECT_TRUE(opened.Connection->Send("GET / HTTP/1.0\r\n\r\n", 5000)) << c.name;
            EXPECT_EQ(server.Request(), "GET / HTTP/1.0\r\n\r\n") << c.name;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.name;
    }
}
