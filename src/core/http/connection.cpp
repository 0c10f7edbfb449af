// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/http/connection.h"

#include "core/platform/socket.h"
#include "core/platform/trust_store.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

using platform::TIoResult;
using platform::TSocket;
using TSteadyTime = std::chrono::steady_clock::time_point;

// A wait of at most timeoutMs that also ends by the deadline; 0 once it has passed.
int WaitWithin(int timeoutMs, TSteadyTime deadline) {
    if (deadline == TSteadyTime::max()) {
        return timeoutMs;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, timeoutMs));
}

class TSocketGuard {
  public:
    explicit TSocketGuard(TSocket socket) : socket_(socket) {}
    ~TSocketGuard() { platform::CloseSocket(socket_); }
    TSocketGuard(const TSocketGuard&) = delete;
    TSocketGuard& operator=(const TSocketGuard&) = delete;
    TSocket Get() const { return socket_; }

  private:
    TSocket socket_;
};

class TPlainConnection : public TConnection {
  public:
    TPlainConnection(TSocket socket, platform::TWakeHandle wake) : socket_(socket), wake_(wake) {}

    TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                           std::size_t& received) override {
        for (;;) {
            switch (platform::ReceiveSome(socket_.Get(), buffer, size, received)) {
            case TIoResult::Done:
                return TReceiveStatus::Data;
            case TIoResult::Closed:
                return TReceiveStatus::Closed;
            case TIoResult::Broken:
                return TReceiveStatus::Broken;
            case TIoResult::WouldBlock:
                if (!platform::WaitReady(socket_.Get(), false, timeoutMs, wake_)) {
                    return TReceiveStatus::TimedOut;
                }
            }
        }
    }

    bool Send(std::string_view data, int timeoutMs) override {
        while (!data.empty()) {
            std::size_t sent = 0;
            switch (platform::SendSome(socket_.Get(), data.data(), data.size(), sent)) {
            case TIoResult::Done:
                data.remove_prefix(sent);
                break;
            case TIoResult::Closed:
            case TIoResult::Broken:
                return false;
            case TIoResult::WouldBlock:
                if (!platform::WaitReady(socket_.Get(), true, timeoutMs, wake_)) {
                    return false;
                }
            }
        }
        return true;
    }

  private:
    TSocketGuard socket_;
    platform::TWakeHandle wake_;
};

struct TSslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct TSslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

void AddEncoded(std::vector<std::string>& chain, X509* certificate) {
    const int size = i2d_X509(certificate, nullptr);
    if (size <= 0) {
        return;
    }
    std::string der(static_cast<std::size_t>(size), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (i2d_X509(certificate, &out) == size) {
        chain.push_back(std::move(der));
    }
}

// Against the system's store, OpenSSL checks the chain first, against the authorities handed to
// it at start. What it refuses goes to the system's own check where there is one (Windows', which
// knows roots that OpenSSL was never handed and fetches those it lacks), for the same host name;
// a chain that neither accepts is refused.
int CheckChain(X509_STORE_CTX* store, void*) {
    if (X509_verify_cert(store) == 1) {
        return 1;
    }
    // An address literal has no host name here; only OpenSSL checks it.
    const char* host = X509_VERIFY_PARAM_get0_host(X509_STORE_CTX_get0_param(store), 0);
    X509* server = X509_STORE_CTX_get0_cert(store);
    if (host == nullptr || server == nullptr) {
        return 0;
    }
    std::vector<std::string> chain;
    AddEncoded(chain, server);
    STACK_OF(X509)* shown = X509_STORE_CTX_get0_untrusted(store);
    for (int i = 0; i < sk_X509_num(shown); ++i) {
        if (X509* certificate = sk_X509_value(shown, i); X509_cmp(certificate, server) != 0) {
            AddEncoded(chain, certificate);
        }
    }
    if (!platform::SystemAcceptsChain(chain, host)) {
        return 0;
    }
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
}

// Loading the CA store costs milliseconds, so every CA file gets one context for the program's
// life instead of one per exchange.
SSL_CTX* ClientContext(const std::string& caFile) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<SSL_CTX, TSslContextFree>> contexts;
    const std::lock_guard<std::mutex> guard(lock);
    auto& slot = contexts[caFile];
    if (!slot) {
        std::unique_ptr<SSL_CTX, TSslContextFree> context(SSL_CTX_new(TLS_client_method()));
        if (!context) {
            return nullptr;
        }
        SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        const int loaded =
            caFile.empty() ? (platform::TrustSystemCertificates(context.get()) ? 1 : 0)
                           : SSL_CTX_load_verify_locations(context.get(), caFile.c_str(), nullptr);
        if (loaded != 1) {
            return nullptr;
        }
        if (caFile.empty()) {
            SSL_CTX_set_cert_verify_callback(context.get(), CheckChain, nullptr);
        }
        slot = std::move(context);
    }
    return slot.get();
}

// How a TLS session ended, from the error of the call that met the end. Servers often close
// the connection after a length-less answer without TLS's closing message; that end is no break,
// but it is told apart from a confirmed one, because a cut on the way looks the same.
TReceiveStatus EndOfSession(int error, int result) {
    if (error == SSL_ERROR_ZERO_RETURN) {
        return TReceiveStatus::Closed;
    }
    const unsigned long first = ERR_peek_error();
#ifdef SSL_R_UNEXPECTED_EOF_WHILE_READING
    if (error == SSL_ERROR_SSL && ERR_GET_LIB(first) == ERR_LIB_SSL &&
        ERR_GET_REASON(first) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
        return TReceiveStatus::ClosedUnconfirmed;
    }
#endif
    // How OpenSSL before 3 reports the same end.
    if (error == SSL_ERROR_SYSCALL && result == 0 && first == 0) {
        return TReceiveStatus::ClosedUnconfirmed;
    }
    return TReceiveStatus::Broken;
}

class TTlsConnection : public TConnection {
  public:
    TTlsConnection(TSocket socket, SSL* ssl, platform::TWakeHandle wake)
        : socket_(socket), ssl_(ssl), wake_(wake) {}

    // Drives one OpenSSL call that may need the socket to become readable or writable first.
    // The result, or -1 with status TimedOut; after a failed call status says how it ended.
    template <typename Call>
    int Drive(Call call, int timeoutMs, TReceiveStatus& status,
              TSteadyTime deadline = TSteadyTime::max()) {
        for (;;) {
            ERR_clear_error();
            const int result = call();
            if (result > 0) {
                status = TReceiveStatus::Data;
                return result;
            }
            const int error = SSL_get_error(ssl_.get(), result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                status = EndOfSession(error, result);
                return result;
            }
            if (!platform::WaitReady(socket_.Get(), error == SSL_ERROR_WANT_WRITE,
                                     WaitWithin(timeoutMs, deadline), wake_)) {
                status = TReceiveStatus::TimedOut;
                return -1;
            }
        }
    }

    bool Handshake(int timeoutMs, TSteadyTime deadline) {
        TReceiveStatus status;
        return Drive([&] { return SSL_connect(ssl_.get()); }, timeoutMs, status, deadline) == 1 &&
               SSL_get_verify_result(ssl_.get()) == X509_V_OK;
    }

    TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                           std::size_t& received) override {
        received = 0;
        // A session that met its end is done: asked again, OpenSSL would report the failed
        // state rather than how the stream ended.
        if (ended_) {
            return *ended_;
        }
        TReceiveStatus status;
        const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
        const int result =
            Drive([&] { return SSL_read(ssl_.get(), buffer, chunk); }, timeoutMs, status);
        if (result > 0) {
            received = static_cast<std::size_t>(result);
        } else if (status != TReceiveStatus::TimedOut) {
            ended_ = status;
        }
        return status;
    }

    bool Send(std::string_view data, int timeoutMs) override {
        TReceiveStatus status;
        while (!data.empty()) {
            const int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 30));
            const int result =
                Drive([&] { return SSL_write(ssl_.get(), data.data(), chunk); }, timeoutMs, status);
            if (result <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(result));
        }
        return true;
    }

  private:
    TSocketGuard socket_; // declared first, so the TLS session goes before its socket
    std::unique_ptr<SSL, TSslFree> ssl_;
    platform::TWakeHandle wake_;
    std::optional<TReceiveStatus> ended_;
};

bool ExpectHost(SSL* ssl, const std::string& host) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address literal is matched against the certificate's IP entries, a name against its
    // DNS entries; SNI is only sent for names.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1) {
        return true;
    }
    return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
           SSL_set1_host(ssl, host.c_str()) == 1;
}

TOpenResult OpenTls(TSocket socket, const std::string& host, int timeoutMs,
                    const std::string& caFile, platform::TWakeHandle wake, TSteadyTime deadline) {
    SSL_CTX* context = ClientContext(caFile);
    SSL* ssl = context != nullptr ? SSL_new(context) : nullptr;
    if (ssl == nullptr) {
        platform::CloseSocket(socket);
        return {};
    }
    auto connection = std::make_unique<TTlsConnection>(socket, ssl, wake);
    if (SSL_set_fd(ssl, static_cast<int>(socket)) != 1 || !ExpectHost(ssl, host)) {
        return {};
    }
    if (!connection->Handshake(timeoutMs, deadline)) {
        // The verdict on the chain and the name stays X509_V_OK unless they were checked and
        // refused, by OpenSSL or by the system's own check that CheckChain asks.
        return {nullptr, SSL_get_verify_result(ssl) != X509_V_OK ? TExchangeEnd::Untrusted
                                                                 : TExchangeEnd::NoConnection};
    }
    return {std::move(connection)};
}

bool Woken(platform::TWakeHandle wake) {
    return wake != platform::NoWake && platform::WaitAny({}, 0, wake) == platform::TWaitEnd::Woken;
}

} // namespace

TOpenResult TConnection::Open(const TEndpoint& endpoint, int timeoutMs, const std::string& caFile,
                              platform::TWakeHandle wake, TSteadyTime deadline) {
    const TSocket socket =
        platform::ConnectTcp(endpoint.Host, endpoint.Port, timeoutMs, wake, endpoint.NameServers);
    TOpenResult opened;
    if (socket != platform::InvalidSocket) {
        opened = endpoint.Tls ? OpenTls(socket, endpoint.Host, timeoutMs, caFile, wake, deadline)
                              : TOpenResult{std::make_unique<TPlainConnection>(socket, wake)};
    }
    // A wait that the stop cut short looks like any failed connect or handshake. A refused
    // certificate stays refused, whenever the stop came.
    if (!opened.Opened() && opened.End == TExchangeEnd::NoConnection && Woken(wake)) {
        opened.End = TExchangeEnd::Stopped;
    }
    return opened;
}

std::string TlsLibraryVersion() {
    return OpenSSL_version(OPENSSL_VERSION);
}

} // namespace tarvelin
