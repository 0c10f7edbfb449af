// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The few socket calls the HTTP client needs, so that another platform's build changes only the
// matching source file.
namespace tarvelin::platform {

// Wide enough for a Windows socket handle.
using TSocket = std::intptr_t;
constexpr TSocket InvalidSocket = -1;

enum class TIoResult { Done, WouldBlock, Closed, Broken };

// A handle that a wait watches besides its sockets, a stop signal's: once it is ready (a pipe's
// end that can be read, or on Windows an event that is set), the wait ends. -1 for none.
using TWakeHandle = std::intptr_t;
constexpr TWakeHandle NoWake = -1;

// Resolves host and connects over TCP, trying each address in turn, all within timeoutMs, the
// look-up included. The socket comes back non-blocking, with 64 KiB send and receive buffers.
// InvalidSocket when no address answered in time or the wake handle fired. nameServers: see
// LookUpHost.
TSocket ConnectTcp(const std::string& host, const std::string& port, int timeoutMs,
                   TWakeHandle wake = NoWake, const std::string& nameServers = {});

// Waits at most timeoutMs until the socket can be read (or written); false on timeout or when
// the wake handle fired.
bool WaitReady(TSocket socket, bool forWrite, int timeoutMs, TWakeHandle wake = NoWake);

// A socket that a wait on several watches: what it waits for, and what it found. Errors and
// hang-ups count as ready, as the next read or write reports them.
struct TSocketInterest {
    TSocket Socket = InvalidSocket;
    bool Read = false;
    bool Write = false;
    bool Readable = false;
    bool Writable = false;
};

enum class TWaitEnd { Ready, TimedOut, Woken };

// Waits at most timeoutMs until any of the sockets is ready for what it waits for. With no socket
// at all it waits for the wake handle alone.
TWaitEnd WaitAny(std::span<TSocketInterest> sockets, int timeoutMs, TWakeHandle wake = NoWake);

// Received data ends with Closed for an orderly end and Broken for a reset or another error.
TIoResult ReceiveSome(TSocket socket, char* buffer, std::size_t size, std::size_t& received);
TIoResult SendSome(TSocket socket, const char* data, std::size_t size, std::size_t& sent);

void CloseSocket(TSocket socket);

} // namespace tarvelin::platform
