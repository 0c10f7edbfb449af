// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/name_lookup.h"
#include "core/platform/socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tarvelin::platform {
namespace {

// Runs the socket calls on non-blocking descriptors and poll. ConnectTcp turns its timeout into
// one deadline, has LookUpHost resolve the name and tries the addresses in turn under that
// deadline. Waiting, for a connect as for a caller's own sockets, comes down to WaitAny, which
// watches the wake handle too. On a non-blocking socket ReceiveSome and SendSome report WouldBlock
// rather than wait, and the caller can then turn to WaitReady.
constexpr int SocketBufferSize = 65536;

int Fd(TSocket socket) {
    return static_cast<int>(socket);
}

// Reads errno, so it must come straight after the failed call, before another call can change it.
bool WouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

using std::chrono::steady_clock;

// Rounds up, so that 0.3 ms left waits 1 ms rather than ending early. A deadline already past
// gives 0, as poll takes a negative time for a wait without end.
int MillisecondsLeft(steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Connects without blocking, so that the wait for the peer keeps to the deadline and the wake.
int ConnectOne(const TResolvedAddress& address, steady_clock::time_point deadline,
               TWakeHandle wake) {
    const int fd =
        ::socket(address.Family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, address.Protocol);
    if (fd < 0) {
        return -1;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &SocketBufferSize, sizeof SocketBufferSize);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SocketBufferSize, sizeof SocketBufferSize);
    // The buffer sizes are set before this, because TCP agrees on its window scaling during the
    // handshake.
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(address.SocketAddress.data()),
                           static_cast<socklen_t>(address.SocketAddress.size()));
    // A connect interrupted by a signal goes on in the background, so it is waited for like one in
    // progress.
    if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        int error = 0;
        socklen_t length = sizeof error;
        // Ready means only that the attempt ended, perhaps refused; SO_ERROR tells which.
        result = WaitReady(fd, true, MillisecondsLeft(deadline), wake) &&
                         ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0
                     ? 0
                     : -1;
    }
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TSocket ConnectTcp(const std::string& host, const std::string& port, int timeoutMs,
                   TWakeHandle wake, const std::string& nameServers) {
    const steady_clock::time_point deadline =
        steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const TNameLookup lookup = LookUpHost(host, port, deadline, wake, nameServers);
    int fd = -1;
    for (auto address = lookup.Addresses.begin(); address != lookup.Addresses.end() && fd < 0;
         ++address) {
        fd = ConnectOne(*address, deadline, wake);
    }
    return fd < 0 ? InvalidSocket : fd;
}

bool WaitReady(TSocket socket, bool forWrite, int timeoutMs, TWakeHandle wake) {
    TSocketInterest interest{socket, !forWrite, forWrite};
    return WaitAny({&interest, 1}, timeoutMs, wake) == TWaitEnd::Ready;
}

TWaitEnd WaitAny(std::span<TSocketInterest> sockets, int timeoutMs, TWakeHandle wake) {
    // The wake handle comes last.
    std::vector<pollfd> entries;
    entries.reserve(sockets.size() + 1);
    for (const TSocketInterest& interest : sockets) {
        entries.push_back(
            {Fd(interest.Socket),
             static_cast<short>((interest.Read ? POLLIN : 0) | (interest.Write ? POLLOUT : 0)), 0});
    }
    if (wake != NoWake) {
        entries.push_back({static_cast<int>(wake), POLLIN, 0});
    }
    const steady_clock::time_point deadline =
        steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int result = 0;
    do {
        result = ::poll(entries.data(), entries.size(), MillisecondsLeft(deadline));
    } while (result < 0 && errno == EINTR);
    if (wake != NoWake && entries.back().revents != 0) {
        return TWaitEnd::Woken;
    }
    if (result <= 0) {
        return TWaitEnd::TimedOut;
    }
    constexpr short failed = POLLERR | POLLHUP | POLLNVAL;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const short found = entries[i].revents;
        sockets[i].Readable = sockets[i].Read && (found & (POLLIN | failed)) != 0;
        sockets[i].Writable = sockets[i].Write && (found & (POLLOUT | failed)) != 0;
    }
    return TWaitEnd::Ready;
}

// size must be above 0: recv returns 0 for an empty buffer too, which would pass for Closed.
TIoResult ReceiveSome(TSocket socket, char* buffer, std::size_t size, std::size_t& received) {
    received = 0;
    ssize_t result = 0;
    do {
        result = ::recv(Fd(socket), buffer, size, 0);
    } while (result < 0 && errno == EINTR);
    if (result > 0) {
        received = static_cast<std::size_t>(result);
        return TIoResult::Done;
    }
    if (result == 0) {
        return TIoResult::Closed;
    }
    return WouldBlock() ? TIoResult::WouldBlock : TIoResult::Broken;
}

TIoResult SendSome(TSocket socket, const char* data, std::size_t size, std::size_t& sent) {
    sent = 0;
    ssize_t result = 0;
    do {
        // Without MSG_NOSIGNAL, sending to a closed connection raises SIGPIPE, which by default
        // ends the process; with it the result is Broken.
        result = ::send(Fd(socket), data, size, MSG_NOSIGNAL);
    } while (result < 0 && errno == EINTR);
    if (result >= 0) {
        // This can be less than size; the caller sends the rest.
        sent = static_cast<std::size_t>(result);
        return TIoResult::Done;
    }
    return WouldBlock() ? TIoResult::WouldBlock : TIoResult::Broken;
}

void CloseSocket(TSocket socket) {
    ::close(Fd(socket));
}

} // namespace tarvelin::platform
