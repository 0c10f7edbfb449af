// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/byte_source.h"
#include "core/http/exchange_end.h"
#include "core/platform/socket.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tarvelin {

struct TEndpoint {
    bool Tls = false;
    std::string Host;
    std::string Port;
    // Who is asked for the host's addresses ("address:port", comma-separated); the system's
    // name servers when empty.
    std::string NameServers;
};

struct TOpenResult;

// One TCP connection, plain or inside TLS, used for a single exchange and then closed.
class TConnection : public TByteSource {
  public:
    // Connects and, for TLS, completes the handshake with the certificate chain checked against
    // caFile (the system's CA store when empty) and the host name checked, all by the deadline.
    // Every wait, of this connection's life too, ends early when wake becomes readable.
    static TOpenResult Open(const TEndpoint& endpoint, int timeoutMs, const std::string& caFile,
                            platform::TWakeHandle wake = platform::NoWake,
                            std::chrono::steady_clock::time_point deadline =
                                std::chrono::steady_clock::time_point::max());

    // Sends every byte; each wait for the socket lasts at most timeoutMs.
    virtual bool Send(std::string_view data, int timeoutMs) = 0;
};

// A connection, or why there is none: NoConnection (no address, no connect, a handshake that
// broke or ran out of time), Untrusted or Stopped. A connect or handshake that ran out of time
// is NoConnection: to an exchange, TimedOut means that part of an answer had come.
struct TOpenResult {
    std::unique_ptr<TConnection> Connection;
    TExchangeEnd End = TExchangeEnd::NoConnection;

    bool Opened() const { return Connection != nullptr; }
};

// The name and version of the TLS library in use, as it gives them.
std::string TlsLibraryVersion();

} // namespace tarvelin
