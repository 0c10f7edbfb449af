// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signal.h"
#include "platform/winsock_start.h"

#include <stdexcept>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace tarvelin {
namespace {

// A connected pair of loopback sockets: Windows has no pipe that a socket wait can watch. The
// listening socket takes only the one connection and is closed at once.
bool MakeSocketPair(SOCKET& readEnd, SOCKET& writeEnd) {
    if (!platform::StartWinsock()) {
        return false;
    }
    const SOCKET listener = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                         WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (listener == INVALID_SOCKET) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    readEnd = writeEnd = INVALID_SOCKET;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        ::listen(listener, 1) == 0) {
        writeEnd = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
        if (writeEnd != INVALID_SOCKET &&
            ::connect(writeEnd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            readEnd = ::accept(listener, nullptr, nullptr);
            // Another local program may connect in the same moment: only our own end will do.
            sockaddr_in ours{};
            sockaddr_in peer{};
            int oursLength = sizeof ours;
            int peerLength = sizeof peer;
            if (readEnd != INVALID_SOCKET &&
                (::getsockname(writeEnd, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0 ||
                 ::getpeername(readEnd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
                 ours.sin_port != peer.sin_port || ours.sin_addr.s_addr != peer.sin_addr.s_addr)) {
                ::closesocket(readEnd);
                readEnd = INVALID_SOCKET;
            }
        }
    }
    ::closesocket(listener);
    if (readEnd == INVALID_SOCKET) {
        if (writeEnd != INVALID_SOCKET) {
            ::closesocket(writeEnd);
        }
        return false;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(readEnd, FIONBIO, &nonBlocking);
    ::ioctlsocket(writeEnd, FIONBIO, &nonBlocking);
    const BOOL noDelay = TRUE;
    ::setsockopt(writeEnd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof noDelay);
    return true;
}

SOCKET Native(std::intptr_t end) {
    return static_cast<SOCKET>(end);
}

} // namespace

TStopSignal::TStopSignal() {
    SOCKET readEnd;
    SOCKET writeEnd;
    if (!MakeSocketPair(readEnd, writeEnd)) {
        throw std::runtime_error("Cannot create the stop signal");
    }
    readEnd_ = static_cast<std::intptr_t>(readEnd);
    writeEnd_ = static_cast<std::intptr_t>(writeEnd);
}

TStopSignal::~TStopSignal() {
    ::closesocket(Native(readEnd_));
    ::closesocket(Native(writeEnd_));
}

void TStopSignal::Raise() {
    raised_.store(true);
    const char byte = 1;
    // A full buffer is as raised as one byte in it.
    ::send(Native(writeEnd_), &byte, 1, 0);
}

void TStopSignal::Reset() {
    char bytes[64];
    while (::recv(Native(readEnd_), bytes, sizeof bytes, 0) > 0) {
    }
    raised_.store(false);
}

} // namespace tarvelin
