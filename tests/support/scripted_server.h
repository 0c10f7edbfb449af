// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "raw_socket.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin::testing {

// Paths of the certificates that make-test-certs wrote for the build.
std::string TestCertificate(const std::string& name);

// A server on 127.0.0.1 that takes one connection, records the request up to its empty line and
// answers with exactly the bytes it was given, piece by piece; then it closes the connection,
// resets it, or falls silent until it is destroyed. With tls set it speaks TLS with the test server
// certificate.
class TScriptedServer {
  public:
    // Close ends a TLS stream with its closing message first; Drop closes the connection under
    // it without one, as a cut on the way would.
    enum class TEnd { Close, Drop, Silent, Reset };

    // certificate: the one shown over TLS, of the test certificates; all share server.key.
    explicit TScriptedServer(std::vector<std::string> pieces, TEnd end = TEnd::Close,
                             bool tls = false, std::string certificate = "server.pem");
    ~TScriptedServer();
    TScriptedServer(const TScriptedServer&) = delete;
    TScriptedServer& operator=(const TScriptedServer&) = delete;

    int Port() const { return port_; }
    std::string Address(const std::string& path = "/") const;

    // The request bytes received, once the exchange on the server side is over.
    std::string Request();

  private:
    void Serve();

    std::vector<std::string> pieces_;
    TEnd end_;
    bool tls_;
    std::string certificate_;
    TRawSocket listener_ = NoRawSocket;
    int port_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    bool served_ = false;
    bool stopping_ = false;
    std::string request_;
    std::thread thread_;
};

// A port on 127.0.0.1 whose accept queue is full: a connect to it is neither accepted nor
// refused, as with a host that does not answer.
class TDeafPort {
  public:
    TDeafPort();
    ~TDeafPort();
    TDeafPort(const TDeafPort&) = delete;
    TDeafPort& operator=(const TDeafPort&) = delete;
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    TRawSocket listener_ = NoRawSocket;
    int port_ = 0;
    std::vector<TRawSocket> fillers_;
};

} // namespace tarvelin::testing
