#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvelin {

enum class TReceiveStatus {
    Data,     // at least one byte arrived
    Closed,   // the peer ended the connection, or it broke
    TimedOut, // nothing arrived within the wait
};

// Where an HTTP answer comes from: a socket, a TLS session, or bytes held in memory for tests.
class TByteSource {
  public:
    virtual ~TByteSource() = default;
    // Waits at most timeoutMs for data, then stores up to size bytes.
    virtual TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                                   std::size_t& received) = 0;
};

// Hands out the given pieces one per call, then ends the connection or falls silent.
class TMemoryByteSource : public TByteSource {
  public:
    explicit TMemoryByteSource(std::vector<std::string> pieces, bool silentAtEnd = false)
        : pieces_(std::move(pieces)), silentAtEnd_(silentAtEnd) {}

    TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                           std::size_t& received) override;

  private:
    std::vector<std::string> pieces_;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
    bool silentAtEnd_;
};

} // namespace tarvelin
