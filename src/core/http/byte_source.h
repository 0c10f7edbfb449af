// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvelin {

enum class TReceiveStatus {
    Data,     // at least one byte arrived
    Closed,   // the peer ended the connection cleanly
    Broken,   // the connection was reset or its TLS session failed
    TimedOut, // nothing arrived within the wait, or the wait was stopped
};

// Where an HTTP answer comes from: a socket, a TLS session, or bytes held in memory for tests.
class TByteSource {
  public:
    virtual ~TByteSource() = default;
    // Waits at most timeoutMs for data, then stores up to size bytes.
    virtual TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                                   std::size_t& received) = 0;
};

// Hands out the given pieces one per call, then answers every call with atEnd.
class TMemoryByteSource : public TByteSource {
  public:
    explicit TMemoryByteSource(std::vector<std::string> pieces,
                               TReceiveStatus atEnd = TReceiveStatus::Closed)
        : pieces_(std::move(pieces)), atEnd_(atEnd) {}

    TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                           std::size_t& received) override;

  private:
    std::vector<std::string> pieces_;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
    TReceiveStatus atEnd_;
};

} // namespace tarvelin
