// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace tarvelin {

enum class TReceiveStatus {
    Data,   // at least one byte arrived
    Closed, // the peer ended the connection cleanly, or the data ended
    // The connection ended, but the TLS stream inside it without its closing message: whoever
    // cut the connection may have cut the data too.
    ClosedUnconfirmed,
    Broken,   // the connection was reset, its TLS session failed, or reading failed
    TimedOut, // nothing arrived within the wait, or the wait was stopped
};

// Where outside data comes from: a socket or a TLS session, a file, or bytes held in memory. The
// readers take a source rather than a file or a socket, so that the code that reads a real
// answer or inbox is the code that tests and fuzzers feed from memory.
class TByteSource {
  public:
    virtual ~TByteSource() = default;
    // Waits at most timeoutMs for data, then stores up to size bytes.
    virtual TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                                   std::size_t& received) = 0;
};

// Appends every byte the source gives, without waiting, until it gives none; returns its word
// then.
TReceiveStatus ReceiveAll(TByteSource& source, std::string& bytes);

} // namespace tarvelin
