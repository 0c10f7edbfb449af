// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/name_lookup.h"
#include "platform/socket.h"
#include "platform/winsock_start.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace tarvelin::platform {
namespace {

constexpr int SocketBufferSize = 65536;

SOCKET Native(TSocket socket) {
    return static_cast<SOCKET>(socket);
}

using std::chrono::steady_clock;

int MillisecondsLeft(steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Connects without blocking, so that the wait for the peer keeps to the deadline and the wake.
SOCKET ConnectOne(const TResolvedAddress& address, steady_clock::time_point deadline,
                  TWakeHandle wake) {
    // Not inherited: a program started later must not hold the connection open.
    const SOCKET socket = ::WSASocketW(address.Family, SOCK_STREAM, address.Protocol, nullptr, 0,
                                       WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        return INVALID_SOCKET;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&SocketBufferSize),
                 sizeof SocketBufferSize);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&SocketBufferSize),
                 sizeof SocketBufferSize);
    int result = ::connect(socket, reinterpret_cast<const sockaddr*>(address.SocketAddress.data()),
                           static_cast<int>(address.SocketAddress.size()));
    if (result != 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) {
        int error = 0;
        int length = sizeof error;
        result = WaitReady(static_cast<TSocket>(socket), true, MillisecondsLeft(deadline), wake) &&
                         ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                                      &length) == 0 &&
                         error == 0
                     ? 0
                     : -1;
    }
    if (result != 0) {
        ::closesocket(socket);
        return INVALID_SOCKET;
    }
    return socket;
}

} // namespace

TSocket ConnectTcp(const std::string& host, const std::string& port, int timeoutMs,
                   TWakeHandle wake, const std::string& nameServers) {
    if (!StartWinsock()) {
        return InvalidSocket;
    }
    const steady_clock::time_point deadline =
        steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const TNameLookup lookup = LookUpHost(host, port, deadline, wake, nameServers);
    SOCKET socket = INVALID_SOCKET;
    for (auto address = lookup.Addresses.begin();
         address != lookup.Addresses.end() && socket == INVALID_SOCKET; ++address) {
        socket = ConnectOne(*address, deadline, wake);
    }
    return socket == INVALID_SOCKET ? InvalidSocket : static_cast<TSocket>(socket);
}

bool WaitReady(TSocket socket, bool forWrite, int timeoutMs, TWakeHandle wake) {
    TSocketInterest interest{socket, !forWrite, forWrite};
    return WaitAny({&interest, 1}, timeoutMs, wake) == TWaitEnd::Ready;
}

TWaitEnd WaitAny(std::span<TSocketInterest> sockets, int timeoutMs, TWakeHandle wake) {
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (const TSocketInterest& interest : sockets) {
        if (interest.Read) {
            FD_SET(Native(interest.Socket), &readable);
        }
        if (interest.Write) {
            FD_SET(Native(interest.Socket), &writable);
            // A connect that failed shows here, not as writable.
            FD_SET(Native(interest.Socket), &failed);
        }
    }
    if (wake != NoWake) {
        FD_SET(static_cast<SOCKET>(wake), &readable);
    }
    if (readable.fd_count == 0 && writable.fd_count == 0) {
        // select refuses a wait on nothing at all.
        ::Sleep(static_cast<DWORD>(timeoutMs));
        return TWaitEnd::TimedOut;
    }
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int result = ::select(0, &readable, &writable, &failed, &limit);
    if (result <= 0) {
        return TWaitEnd::TimedOut;
    }
    if (wake != NoWake && FD_ISSET(static_cast<SOCKET>(wake), &readable)) {
        return TWaitEnd::Woken;
    }
    for (TSocketInterest& interest : sockets) {
        const SOCKET native = Native(interest.Socket);
        interest.Readable = interest.Read && FD_ISSET(native, &readable);
        interest.Writable =
            interest.Write && (FD_ISSET(native, &writable) || FD_ISSET(native, &failed));
    }
    return TWaitEnd::Ready;
}

TIoResult ReceiveSome(TSocket socket, char* buffer, std::size_t size, std::size_t& received) {
    received = 0;
    const int result =
        ::recv(Native(socket), buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
    if (result > 0) {
        received = static_cast<std::size_t>(result);
        return TIoResult::Done;
    }
    if (result == 0) {
        return TIoResult::Closed;
    }
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? TIoResult::WouldBlock : TIoResult::Broken;
}

TIoResult SendSome(TSocket socket, const char* data, std::size_t size, std::size_t& sent) {
    sent = 0;
    const int result =
        ::send(Native(socket), data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
    if (result >= 0) {
        sent = static_cast<std::size_t>(result);
        return TIoResult::Done;
    }
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? TIoResult::WouldBlock : TIoResult::Broken;
}

void CloseSocket(TSocket socket) {
    ::closesocket(Native(socket));
}

bool StartWinsock() {
    // Started once for the life of the program; the system cleans up at its end.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

} // namespace tarvelin::platform
