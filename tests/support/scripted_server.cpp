// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_server.h"

#include <memory>
#include <openssl/ssl.h>
#include <stdexcept>

namespace tarvelin::testing {
namespace {

// Plays servers whose behaviour a test dictates. TScriptedServer runs Serve on its own thread: it
// accepts one peer, wraps the socket in a TServerStream, reads the request, writes the prepared
// pieces and ends as TEnd says. The lock guards the request and the served and stopping flags, and
// the condition variable announces their changes to Request and to a silent server. TDeafPort
// needs no thread; it just keeps a listen queue filled.
struct TSslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct TSslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// Plain or TLS byte stream over an accepted socket.
class TServerStream {
  public:
    // For TLS the whole handshake runs here and blocks the serving thread. A failure is not thrown
    // but kept for Ok, which makes Serve skip reading the request.
    TServerStream(TRawSocket fd, bool tls, const std::string& certificate) : fd_(fd) {
        if (!tls) {
            return;
        }
        context_.reset(SSL_CTX_new(TLS_server_method()));
        SSL_CTX_use_certificate_chain_file(context_.get(), TestCertificate(certificate).c_str());
        SSL_CTX_use_PrivateKey_file(context_.get(), TestCertificate("server.key").c_str(),
                                    SSL_FILETYPE_PEM);
        ssl_.reset(SSL_new(context_.get()));
        SSL_set_fd(ssl_.get(), static_cast<int>(fd));
        handshakeOk_ = SSL_accept(ssl_.get()) == 1;
    }
    // SSL_set_fd leaves the socket to its caller, so it is closed here. Neither this nor SSL_free
    // sends a closing message, which is what sets Drop apart from Close.
    ~TServerStream() { CloseRaw(fd_); }

    // The close then sends a reset instead of an orderly end.
    void ResetOnClose() { testing::ResetOnClose(fd_); }

    bool Ok() const { return !ssl_ || handshakeOk_; }

    // Sends TLS's closing message; the peer's is not waited for.
    void EndTls() {
        if (ssl_ && handshakeOk_) {
            SSL_shutdown(ssl_.get());
        }
    }

    long Read(char* buffer, std::size_t size) {
        return ssl_ ? SSL_read(ssl_.get(), buffer, static_cast<int>(size))
                    : ReceiveRaw(fd_, buffer, size);
    }
    void Write(const std::string& bytes) {
        if (ssl_) {
            SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()));
        } else {
            SendAll(fd_, bytes.data(), bytes.size());
        }
    }

  private:
    TRawSocket fd_;
    std::unique_ptr<SSL_CTX, TSslContextFree> context_;
    std::unique_ptr<SSL, TSslFree> ssl_;
    bool handshakeOk_ = false;
};

} // namespace

std::string TestCertificate(const std::string& name) {
    return std::string(TARVELIN_TEST_CERTS_DIR) + "/" + name;
}

TScriptedServer::TScriptedServer(std::vector<std::string> pieces, TEnd end, bool tls,
                                 std::string certificate)
    : pieces_(std::move(pieces)), end_(end), tls_(tls), certificate_(std::move(certificate)) {
    // The listener and port must be ready before the thread starts, as Serve accepts on that
    // listener at once.
    listener_ = ListenOnLoopback(4, port_);
    thread_ = std::thread([this] { Serve(); });
}

TScriptedServer::~TScriptedServer() {
    {
        // Shutdown order matters: the flag and the notification free a silent Serve, WakeAccept
        // frees one still waiting for a peer, and only after the join is the listener closed.
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    WakeAccept(listener_);
    thread_.join();
    CloseRaw(listener_);
}

std::string TScriptedServer::Address(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://localhost:" + std::to_string(port_) + path;
}

std::string TScriptedServer::Request() {
    std::unique_lock<std::mutex> guard(lock_);
    // Also ends when the server is stopping, in which case the text may be empty.
    changed_.wait(guard, [this] { return served_ || stopping_; });
    return request_;
}

void TScriptedServer::Serve() {
    const TRawSocket fd = AcceptPeer(listener_);
    if (fd != NoRawSocket) {
        TServerStream stream(fd, tls_, certificate_);
        std::string request;
        char buffer[4096];
        // Searches all bytes so far, because the empty line may be split between two reads.
        while (stream.Ok() && request.find("\r\n\r\n") == std::string::npos) {
            const long got = stream.Read(buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        for (const std::string& piece : pieces_) {
            stream.Write(piece);
        }
        // Declared after stream, so the lock is released before the connection closes. Request can
        // therefore return slightly before the peer sees the end.
        std::unique_lock<std::mutex> guard(lock_);
        request_ = request;
        served_ = true;
        changed_.notify_all();
        // Drop has no branch: the stream's destructor closes the connection without a TLS closing
        // message.
        if (end_ == TEnd::Silent) {
            changed_.wait(guard, [this] { return stopping_; });
        } else if (end_ == TEnd::Reset) {
            stream.ResetOnClose();
        } else if (end_ == TEnd::Close) {
            stream.EndTls();
        }
        return;
    }
    // No peer came, but served_ is still set so that a waiting Request returns, with empty text.
    const std::lock_guard<std::mutex> guard(lock_);
    served_ = true;
    changed_.notify_all();
}

TDeafPort::TDeafPort() {
    listener_ = ListenOnLoopback(0, port_);
    for (int i = 0; i < 4; ++i) { // more than the queue holds
        // The sockets are kept for the object's life, so that their attempts go on occupying the
        // queue.
        fillers_.push_back(StartConnect(port_));
    }
}

TDeafPort::~TDeafPort() {
    for (TRawSocket& filler : fillers_) {
        CloseRaw(filler);
    }
    CloseRaw(listener_);
}

} // namespace tarvelin::testing
