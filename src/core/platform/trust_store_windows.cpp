// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trust_store.h"

// wincrypt.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on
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

} // namespace tarvelin::platform
