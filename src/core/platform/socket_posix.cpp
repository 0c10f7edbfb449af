// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelin::platform {
namespace {

constexpr int SocketBufferSize = 65536;

int Fd(TSocket socket) {
    return static_cast<int>(socket);
}

bool WouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

using std::chrono::steady_clock;

int MillisecondsLeft(steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Connects without blocking, so that the wait for the peer keeps to the deadline and the wake.
int ConnectOne(const addrinfo& address, steady_clock::time_point deadline, TWakeHandle wake) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            address.ai_protocol);
    if (fd < 0) {
        return -1;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &SocketBufferSize, sizeof SocketBufferSize);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SocketBufferSize, sizeof SocketBufferSize);
    int result = ::connect(fd, address.ai_addr, address.ai_addrlen);
    if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        int error = 0;
        socklen_t length = sizeof error;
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
                   TWakeHandle wake) {
    const steady_clock::time_point deadline =
        steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) != 0) {
        return InvalidSocket;
    }
    int fd = -1;
    for (const addrinfo* address = addresses; address != nullptr && fd < 0;
         address = address->ai_next) {
        fd = ConnectOne(*address, deadline, wake);
    }
    ::freeaddrinfo(addresses);
    return fd < 0 ? InvalidSocket : fd;
}

bool WaitReady(TSocket socket, bool forWrite, int timeoutMs, TWakeHandle wake) {
    pollfd entries[2] = {{Fd(socket), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0},
                         {static_cast<int>(wake), POLLIN, 0}};
    const nfds_t count = wake == NoWake ? 1 : 2;
    const steady_clock::time_point deadline =
        steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int result = 0;
    do {
        result = ::poll(entries, count, MillisecondsLeft(deadline));
    } while (result < 0 && errno == EINTR);
    if (count == 2 && entries[1].revents != 0) {
        return false;
    }
    // Errors and hang-ups count as ready: the next read or write reports them.
    return result > 0;
}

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
        result = ::send(Fd(socket), data, size, MSG_NOSIGNAL);
    } while (result < 0 && errno == EINTR);
    if (result >= 0) {
        sent = static_cast<std::size_t>(result);
        return TIoResult::Done;
    }
    return WouldBlock() ? TIoResult::WouldBlock : TIoResult::Broken;
}

void CloseSocket(TSocket socket) {
    ::close(Fd(socket));
}

} // namespace tarvelin::platform
