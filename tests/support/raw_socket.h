// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Plain sockets for test servers that must misbehave in ways a real server library never does,
// and a child program that a test may kill: the few calls that differ between systems.
namespace tarvelin::testing {

using TRawSocket = std::intptr_t;
constexpr TRawSocket NoRawSocket = -1;

// A TCP socket listening on 127.0.0.1 at a free port; throws when there is none.
TRawSocket ListenOnLoopback(int backlog, int& port);
// A UDP socket bound to 127.0.0.1 at a free port, whose every read gives up after readTimeoutMs;
// throws when there is none.
TRawSocket BindUdpOnLoopback(int& port, int readTimeoutMs);
// NoRawSocket when the listener was closed or failed.
TRawSocket AcceptPeer(TRawSocket listener);
// Starts a connection without waiting for it.
TRawSocket StartConnect(int port);
// Whether every byte went out.
bool SendAll(TRawSocket socket, const char* data, std::size_t size);
long ReceiveRaw(TRawSocket socket, char* buffer, std::size_t size);
// The close then sends a reset instead of an orderly end.
void ResetOnClose(TRawSocket socket);
// Ends an accept that waits on another thread; the listener is closed afterwards with CloseRaw.
void WakeAccept(TRawSocket& listener);
void CloseRaw(TRawSocket& socket);

// A connected pair on loopback: the peer end sends when the test wants the other one ready.
struct TLoopbackPair {
    TLoopbackPair() {
        int port = 0;
        listener = ListenOnLoopback(1, port);
        ours = StartConnect(port);
        peer = AcceptPeer(listener);
    }
    ~TLoopbackPair() {
        CloseRaw(ours);
        CloseRaw(peer);
        CloseRaw(listener);
    }
    TLoopbackPair(const TLoopbackPair&) = delete;
    TLoopbackPair& operator=(const TLoopbackPair&) = delete;

    TRawSocket listener = NoRawSocket;
    TRawSocket ours = NoRawSocket;
    TRawSocket peer = NoRawSocket;
};

// Whether the program runs under Wine rather than on Windows itself: its sockets are the host's
// underneath, and in a few corners they tell the program other things than Windows does.
bool UnderWine();

// A program started with its output thrown away, which the test kills.
class TChildProgram {
  public:
    explicit TChildProgram(const std::vector<std::string>& arguments);
    ~TChildProgram();
    TChildProgram(const TChildProgram&) = delete;
    TChildProgram& operator=(const TChildProgram&) = delete;

    bool Started() const { return started_; }
    // Kills it at once and waits for its end; whether it was killed rather than ended by itself.
    bool Kill();

  private:
    bool started_ = false;
    std::intptr_t process_ = -1;
};

} // namespace tarvelin::testing
