// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_eqsl.h"
#include "thread_checker.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarvelin::testing;

namespace {

struct TSslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct TSslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

int PortOf(const std::string& root) {
    return std::stoi(root.substr(root.rfind(':') + 1));
}

// A blocking TCP connection to 127.0.0.1 that the test ends itself.
class TClient {
  public:
    explicit TClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ =
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        socklen_t length = sizeof local_;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local_), &length);
    }
    ~TClient() { ::close(fd_); }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }

    // The descriptor of this process whose peer is this client: the service's end, once it has
    // taken the connection. -1 while it has not.
    int ServiceEnd() const {
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            const int fd = std::stoi(entry.path().filename().string());
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            if (fd != fd_ && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
                peer.sin_family == AF_INET && peer.sin_port == local_.sin_port) {
                return fd;
            }
        }
        return -1;
    }

  private:
    int fd_;
    bool connected_ = false;
    sockaddr_in local_{};
};

// Plain bytes on the TLS port: the service's handshake fails.
void PlainRequest(TClient& client) {
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ::send(client.Fd(), request.data(), request.size(), MSG_NOSIGNAL);
}

// A whole exchange over TLS: the service answers, says its TLS goodbye and ends the connection.
void TlsExchange(TClient& client) {
    const std::unique_ptr<SSL_CTX, TSslContextFree> context(SSL_CTX_new(TLS_client_method()));
    const std::unique_ptr<SSL, TSslFree> ssl(SSL_new(context.get()));
    SSL_set_fd(ssl.get(), client.Fd());
    ASSERT_EQ(SSL_connect(ssl.get()), 1);
    const std::string request = "GET / HTTP/1.0\r\nHost: localhost\r\n\r\n";
    ASSERT_EQ(SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    char buffer[4096];
    while (SSL_read(ssl.get(), buffer, sizeof buffer) > 0) {
    }
}

using TEnd = std::function<void(TClient&)>;
using TDeadline = std::chrono::steady_clock::time_point;

// One connection to the service, ended as end says, then its number for a folder: taken is false
// when the number was not free for it. The service's thread that takes connections waits in
// accept(), which holds the lowest free number until a connection comes; should that thread come
// back to its wait only after this connection ended, it holds this connection's number.
void FolderUnderTheNumberOf(const TFakeEQSL& service, const TEnd& end, TDeadline deadline,
                            bool& taken) {
    TClient client(PortOf(service.Root()));
    ASSERT_TRUE(client.Connected());
    // Waiting by a look at the process's descriptors rather than on an event: anything that
    // synchronised with the service's thread would order its reads before the folder, and the
    // checker would have nothing left to see.
    int served = -1;
    while ((served = client.ServiceEnd()) < 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "not taken";
        std::this_thread::yield();
    }
    end(client);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    while (::fcntl(served, F_GETFD) != -1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "not ended";
        std::this_thread::yield();
    }
    // A folder takes the lowest free number: the ones below are held until one gets it.
    std::vector<DIR*> folders;
    do {
        DIR* folder = ::opendir("/");
        ASSERT_NE(folder, nullptr);
        folders.push_back(folder);
    } while (::dirfd(folders.back()) < served);
    taken = ::dirfd(folders.back()) == served;
    for (DIR* folder : folders) {
        ::closedir(folder);
    }
}

} // namespace

// The thread checker follows a descriptor number from its opening to its close. A TLS connection
// of the service is read by OpenSSL on the service's thread, and its socket closed by the server
// library; should the checker miss the close, the next folder that the test opens and closes under
// the same number is that socket to it, closed while that thread read it: a race that never was,
// which fails a run at random. Here the number is handed to a folder on purpose.
TEST(FakeEQSL, AFolderUnderTheNumberOfAnEndedTlsConnectionIsNoRace) {
#ifndef TARVELIN_THREAD_CHECKER
    GTEST_SKIP() << "only the thread checker's report can fail this";
#endif
    struct Case {
        const char* name;
        TEnd end;
    };
    for (const Case& c : {Case{"plain bytes on the TLS port", PlainRequest},
                          Case{"a whole exchange", TlsExchange}}) {
        TFakeEQSL secure(true);
        const TDeadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool taken = false;
        while (!taken) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << c.name;
            FolderUnderTheNumberOf(secure, c.end, deadline, taken);
            ASSERT_FALSE(::testing::Test::HasFatalFailure()) << c.name;
        }
    }
}
