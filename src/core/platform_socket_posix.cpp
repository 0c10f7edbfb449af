/*
 * Carries TCP connections over POSIX sockets for a caller that does its own waiting. ConnectTcp
 * blocks through the name lookup and the connect, then hands out a descriptor that no longer
 * blocks; a read or write that answers WouldBlock is meant to be tried again after WaitReady for
 * the same direction. No state is kept between calls, and the descriptor is the caller's until
 * CloseSocket.
 */
#include "platform_socket.h"

#include <cerrno>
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

// Reads errno, so it must be asked straight after the failed call, before another call can change
// it.
bool WouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

int ConnectOne(const addrinfo& address) {
    const int fd =
        ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        return -1;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &SocketBufferSize, sizeof SocketBufferSize);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SocketBufferSize, sizeof SocketBufferSize);
    int result = 0;
    do {
        result = ::connect(fd, address.ai_addr, address.ai_addrlen);
    } while (result != 0 && errno == EINTR);
    // Non-blocking only from here on: set earlier, connect would return at once with EINPROGRESS,
    // which would count as a failure.
    if (result != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TSocket ConnectTcp(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) != 0) {
        return InvalidSocket;
    }
    int fd = -1;
    // Stops at the first address that connects; the list is freed only afterwards, since
    // ConnectOne reads from it.
    for (const addrinfo* address = addresses; address != nullptr && fd < 0;
         address = address->ai_next) {
        fd = ConnectOne(*address);
    }
    ::freeaddrinfo(addresses);
    return fd < 0 ? InvalidSocket : fd;
}

bool WaitReady(TSocket socket, bool forWrite, int timeoutMs) {
    pollfd entry{Fd(socket), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    int result = 0;
    do {
        result = ::poll(&entry, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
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
    // A result of 0 is the peer's orderly end and sets no errno, so errno is looked at only below
    // 0.
    return result < 0 && WouldBlock() ? TIoResult::WouldBlock : TIoResult::Closed;
}

TIoResult SendSome(TSocket socket, const char* data, std::size_t size, std::size_t& sent) {
    sent = 0;
    ssize_t result = 0;
    do {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // by default end the process.
        result = ::send(Fd(socket), data, size, MSG_NOSIGNAL);
    } while (result < 0 && errno == EINTR);
    // sent may be less than size; the rest is left to the caller.
    if (result >= 0) {
        sent = static_cast<std::size_t>(result);
        return TIoResult::Done;
    }
    return WouldBlock() ? TIoResult::WouldBlock : TIoResult::Closed;
}

void CloseSocket(TSocket socket) {
    ::close(Fd(socket));
}

} // namespace tarvelin::platform
