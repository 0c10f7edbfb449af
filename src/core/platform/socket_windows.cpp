// SPDX-License-Identifier: GPL-3.0-or-later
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
SOCKET ConnectOne(const addrinfo& address, steady_clock::time_point deadline, TWakeHandle wake) {
    // Not inherited: a program started later must not hold the connection open.
    const SOCKET socket =
        ::WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr, 0,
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
    int result = ::connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen));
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
                   TWakeHandle wake) {
    if (!StartWinsock()) {
        return InvalidSocket;
    }
    const steady_clock::time_point deadline =
        steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) != 0) {
        return InvalidSocket;
    }
    SOCKET socket = INVALID_SOCKET;
    for (const addrinfo* address = addresses; address != nullptr && socket == INVALID_SOCKET;
         address = address->ai_next) {
        socket = ConnectOne(*address, deadline, wake);
    }
    ::freeaddrinfo(addresses);
    return socket == INVALID_SOCKET ? InvalidSocket : static_cast<TSocket>(socket);
}

bool WaitReady(TSocket socket, bool forWrite, int timeoutMs, TWakeHandle wake) {
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    if (forWrite) {
        FD_SET(Native(socket), &writable);
        // A connect that failed shows here, not as writable.
        FD_SET(Native(socket), &failed);
    } else {
        FD_SET(Native(socket), &readable);
    }
    if (wake != NoWake) {
        FD_SET(static_cast<SOCKET>(wake), &readable);
    }
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int result = ::select(0, &readable, &writable, &failed, &limit);
    if (result <= 0) {
        return false;
    }
    if (wake != NoWake && FD_ISSET(static_cast<SOCKET>(wake), &readable)) {
        return false;
    }
    // Errors count as ready: the next read or write reports them.
    return true;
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
