// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace tarvelin {

enum class TReceiveStatus {
    Data,     // at least one byte arrived
    Closed,   // the peer ended the connection cleanly
    Broken,   // the connection was reset or its TLS session failed
    TimedOut, // nothing arrived within the wait, or the wait was stopped
};

// Where an HTTP answer comes from: a socket or a TLS session; in tests, bytes held in memory.
class TByteSource {
  public:
    virtual ~TByteSource() = default;
    // Waits at most timeoutMs for data, then stores up to size bytes.
    virtual TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                                   std::size_t& received) = 0;
};

} // namespace tarvelin
