// SPDX-License-Identifier: GPL-3.0-or-later
// The system's authorities as OpenSSL is handed them, and the system's own check of a chain:
// Windows', since elsewhere OpenSSL reads the system's authorities itself.
#include "core/http/http_send.h"
#include "core/platform/trust_store.h"
#include "http_test_client.h"
#include "scripted_server.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <string>
#include <vector>
// wincrypt.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

using namespace tarvelin;
using namespace tarvelin::testing;

// OpenSSL knows no Windows store of its own: without the roots handed over, no certificate of a
// real server would check.
TEST(TrustStore, TheWindowsRootsAreTrusted) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    ASSERT_TRUE(platform::TrustSystemCertificates(context));
    EXPECT_GT(sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(context))), 10);
    SSL_CTX_free(context);
}

namespace {

// A certificate file's first certificate, in DER.
std::string Der(const std::string& pemFile) {
    BIO* file = BIO_new_file(pemFile.c_str(), "r");
    X509* certificate =
        file != nullptr ? PEM_read_bio_X509(file, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(file);
    std::string der;
    if (certificate != nullptr) {
        der.resize(static_cast<std::size_t>(i2d_X509(certificate, nullptr)));
        auto* out = reinterpret_cast<unsigned char*>(der.data());
        i2d_X509(certificate, &out);
        X509_free(certificate);
    }
    return der;
}

// The test authority among the user's own roots (the registry's store under the user's roots) of
// the tests' own Wine prefix while it lives. Windows itself would ask the user before taking a
// root there.
class TUserRoot {
  public:
    explicit TUserRoot(const std::string& der) : der_(der) { Remove(); }
    ~TUserRoot() { Remove(); }
    TUserRoot(const TUserRoot&) = delete;
    TUserRoot& operator=(const TUserRoot&) = delete;

    bool Add() const {
        const HCERTSTORE roots = UsersRoots();
        const bool added =
            roots != nullptr &&
            ::CertAddEncodedCertificateToStore(
                roots, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()),
                static_cast<DWORD>(der_.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        ::CertCloseStore(roots, 0);
        return added;
    }

  private:
    // Also what a test that ended half-way left behind.
    static HCERTSTORE UsersRoots() {
        return ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0,
                               CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    }

    void Remove() const {
        const HCERTSTORE roots = UsersRoots();
        const CERT_CONTEXT* wanted = ::CertCreateCertificateContext(
            X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()),
            static_cast<DWORD>(der_.size()));
        if (roots != nullptr && wanted != nullptr) {
            if (const CERT_CONTEXT* found = ::CertFindCertificateInStore(
                    roots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr)) {
                ::CertDeleteCertificateFromStore(found);
            }
        }
        ::CertFreeCertificateContext(wanted);
        ::CertCloseStore(roots, 0);
    }

    std::string der_;
};

bool FetchedWithTheSystemsAuthorities(const std::string& host) {
    TScriptedServer server({OkAnswer("", "trusted page")}, TScriptedServer::TEnd::Close, true);
    THTTPSend http = TestClient();
    http.CAFile = "";
    return http.Exchange("GET", "https://" + host + ":" + std::to_string(server.Port()) + "/")
               .Whole() &&
           http.Document == "trusted page";
}

} // namespace

// OpenSSL was handed the roots once, at the first exchange; a root that only Windows' own chain
// check knows (one it fetched on demand, one added since) still makes a server trusted there, for
// its own host name only. A chain that no store knows stays refused.
TEST(TrustStore, WhatWindowsTrustsIsTrustedToo) {
    const TUserRoot root(Der(TestCertificate("ca.pem")));
    const std::vector<std::string> shown = {Der(TestCertificate("server.pem"))};
    EXPECT_FALSE(FetchedWithTheSystemsAuthorities("localhost"));
    EXPECT_FALSE(platform::SystemAcceptsChain(shown, "localhost"));
    ASSERT_TRUE(root.Add());
    EXPECT_TRUE(FetchedWithTheSystemsAuthorities("localhost"));
    EXPECT_TRUE(platform::SystemAcceptsChain(shown, "localhost"));
    EXPECT_FALSE(platform::SystemAcceptsChain(shown, "example.org"));
    // An address has no host name that Windows could check: OpenSSL's word alone counts.
    EXPECT_FALSE(FetchedWithTheSystemsAuthorities("127.0.0.1"));
}
