// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/trust_store.h"

// wincrypt.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on
#include "core/platform/windows_text.h"

#include <cstddef>
#include <openssl/x509.h>

namespace tarvelin::platform {

// OpenSSL does not read the Windows store by itself: the roots that Windows trusts are handed
// to it one by one. OpenSSL then checks chains and host names exactly as elsewhere.
bool TrustSystemCertificates(SSL_CTX* context) {
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    const HCERTSTORE roots = ::CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr || roots == nullptr) {
        return false;
    }
    int added = 0;
    const CERT_CONTEXT* certificate = nullptr;
    while ((certificate = ::CertEnumCertificatesInStore(roots, certificate)) != nullptr) {
        const unsigned char* bytes = certificate->pbCertEncoded;
        X509* parsed = d2i_X509(nullptr, &bytes, static_cast<long>(certificate->cbCertEncoded));
        if (parsed == nullptr) {
            continue;
        }
        // A root that is already in the store is no failure.
        X509_STORE_add_cert(store, parsed);
        X509_free(parsed);
        ++added;
    }
    ::CertCloseStore(roots, 0);
    return added > 0;
}

namespace {

constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// The certificates a server showed, in a store of their own that the chain engine may take its
// intermediates from; the server's own certificate is the first.
class TShownChain {
  public:
    explicit TShownChain(const std::vector<std::string>& chain)
        : store_(
              ::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr)) {
        if (store_ == nullptr) {
            return;
        }
        for (const std::string& der : chain) {
            const CERT_CONTEXT* added = nullptr;
            if (!::CertAddEncodedCertificateToStore(
                    store_, Encoding, reinterpret_cast<const BYTE*>(der.data()),
                    static_cast<DWORD>(der.size()), CERT_STORE_ADD_USE_EXISTING, &added)) {
                continue;
            }
            if (server_ == nullptr && &der == &chain.front()) {
                server_ = added;
            } else {
                ::CertFreeCertificateContext(added);
            }
        }
    }
    ~TShownChain() {
        if (server_ != nullptr) {
            ::CertFreeCertificateContext(server_);
        }
        if (store_ != nullptr) {
            ::CertCloseStore(store_, 0);
        }
    }
    TShownChain(const TShownChain&) = delete;
    TShownChain& operator=(const TShownChain&) = delete;

    HCERTSTORE Store() const { return store_; }
    const CERT_CONTEXT* Server() const { return server_; }

  private:
    HCERTSTORE store_;
    const CERT_CONTEXT* server_ = nullptr;
};

// How long the chain engine may spend fetching a root or an intermediate it lacks; the
// handshake waits for it.
constexpr DWORD FetchPatience = 10000;

// An engine of the user's stores, which take in the machine's: made for each check, so that a
// root Windows added since the last one counts.
HCERTCHAINENGINE UsersChainEngine() {
    CERT_CHAIN_ENGINE_CONFIG config{};
    // The layout of Windows 7, which every later Windows takes too; Wine refuses the longer one
    // of Windows 8 that the headers give.
    config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, dwExclusiveFlags);
    config.dwUrlRetrievalTimeout = FetchPatience;
    HCERTCHAINENGINE engine = nullptr;
    return ::CertCreateCertificateChainEngine(&config, &engine) ? engine : nullptr;
}

bool ServerPolicyAccepts(const CERT_CHAIN_CONTEXT* chain, const std::string& host) {
    std::wstring name = Wide(host);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA server{};
    server.cbSize = sizeof server;
    server.dwAuthType = AUTHTYPE_SERVER;
    server.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &server;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    return ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
           status.dwError == 0;
}

} // namespace

// Windows' chain engine knows more than the roots handed to OpenSSL at start: the machine's
// stores, the roots of its root programme that it fetches only when a chain needs one, and the
// policy an administrator set. The host name is checked here too, by the SSL policy.
bool SystemAcceptsChain(const std::vector<std::string>& chain, const std::string& host) {
    if (chain.empty() || host.empty()) {
        return false;
    }
    const TShownChain shown(chain);
    if (shown.Server() == nullptr) {
        return false;
    }
    const HCERTCHAINENGINE engine = UsersChainEngine();
    if (engine == nullptr) {
        return false;
    }
    LPSTR serverUse[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = serverUse;
    const CERT_CHAIN_CONTEXT* built = nullptr;
    // The engine's own word on the chain counts as well as the policy's: a chain that ends short
    // of any root passes Wine's SSL policy.
    const bool accepted = ::CertGetCertificateChain(engine, shown.Server(), nullptr, shown.Store(),
                                                    &para, 0, nullptr, &built) &&
                          built->TrustStatus.dwErrorStatus == CERT_TRUST_NO_ERROR &&
                          ServerPolicyAccepts(built, host);
    if (built != nullptr) {
        ::CertFreeCertificateChain(built);
    }
    ::CertFreeCertificateChainEngine(engine);
    return accepted;
}

} // namespace tarvelin::platform
