// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/name_lookup.h"
#include "core/platform/socket.h"
#include "core/platform/winsock_start.h"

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

// Which sockets are ready now, without waiting. Errors and hang-ups count as ready.
bool FindReady(std::span<TSocketInterest> sockets) {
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
    timeval now{0, 0};
    if (::select(0, &readable, &writable, &failed, &now) <= 0) {
        return false;
    }
    for (TSocketInterest& interest : sockets) {
        const SOCKET native = Native(interest.Socket);
        interest.Readable = interest.Read && FD_ISSET(native, &readable);
        interest.Writable =
            interest.Write && (FD_ISSET(native, &writable) || FD_ISSET(native, &failed));
    }
    return true;
}

// One event that every socket of a wait sets when something it waits for happens, so that a
// wait can watch the sockets and the stop signal's event at once, which select cannot. The
// sockets are tied to it for the wait only.
class TSocketEvent {
  public:
    explicit TSocketEvent(std::span<const TSocketInterest> sockets)
        : sockets_(sockets), event_(::WSACreateEvent()) {
        if (event_ == WSA_INVALID_EVENT) {
            return;
        }
        for (const TSocketInterest& interest : sockets_) {
            const long wanted = (interest.Read ? FD_READ | FD_ACCEPT | FD_CLOSE : 0) |
                                (interest.Write ? FD_WRITE | FD_CONNECT | FD_CLOSE : 0);
            if (wanted != 0 && ::WSAEventSelect(Native(interest.Socket), event_, wanted) != 0) {
                return;
            }
            ++tied_;
        }
        armed_ = true;
    }
    ~TSocketEvent() {
        // The sockets stay non-blocking, as they were.
        for (std::size_t i = 0; i < tied_; ++i) {
            ::WSAEventSelect(Native(sockets_[i].Socket), nullptr, 0);
        }
        if (event_ != WSA_INVALID_EVENT) {
            ::WSACloseEvent(event_);
        }
    }
    TSocketEvent(const TSocketEvent&) = delete;
    TSocketEvent& operator=(const TSocketEvent&) = delete;

    bool Armed() const { return armed_; }
    HANDLE Handle() const { return event_; }

  private:
    std::span<const TSocketInterest> sockets_;
    WSAEVENT event_;
    std::size_t tied_ = 0;
    bool armed_ = false;
};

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
    const steady_clock::time_point deadline =
        steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const HANDLE stop = wake != NoWake ? reinterpret_cast<HANDLE>(wake) : nullptr;
    if (sockets.empty()) {
        if (stop == nullptr) {
            ::Sleep(static_cast<DWORD>(timeoutMs));
            return TWaitEnd::TimedOut;
        }
        return ::WaitForSingleObject(stop, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0
                   ? TWaitEnd::Woken
                   : TWaitEnd::TimedOut;
    }
    TSocketEvent ready(sockets);
    if (!ready.Armed()) {
        return TWaitEnd::TimedOut;
    }
    const HANDLE handles[] = {stop, ready.Handle()};
    const DWORD first = stop != nullptr ? 0 : 1;
    for (;;) {
        if (stop != nullptr && ::WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) {
            return TWaitEnd::Woken;
        }
        // Asked after arming: what became ready before is seen here, what becomes ready later
        // sets the event.
        if (FindReady(sockets)) {
            return TWaitEnd::Ready;
        }
        const int left = MillisecondsLeft(deadline);
        const DWORD woke =
            ::WaitForMultipleObjects(2 - first, handles + first, FALSE, static_cast<DWORD>(left));
        if (woke == WAIT_OBJECT_0 && stop != nullptr) {
            return TWaitEnd::Woken;
        }
        if (woke == WAIT_TIMEOUT || woke == WAIT_FAILED) {
            return FindReady(sockets) ? TWaitEnd::Ready : TWaitEnd::TimedOut;
        }
        // The event tells that something happened on one of the sockets, which the look that
        // follows finds; a socket that is not ready after all (a read already taken) is waited
        // for again.
        ::WSAResetEvent(ready.Handle());
    }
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
