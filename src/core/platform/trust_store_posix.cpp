// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/trust_store.h"

namespace tarvelin::platform {

// OpenSSL reads the system's store (a folder or a bundle file) by itself.
bool TrustSystemCertificates(SSL_CTX* context) {
    return SSL_CTX_set_default_verify_paths(context) == 1;
}

// What OpenSSL refused against the system's store, the system refuses too.
bool SystemAcceptsChain(const std::vector<std::string>&, const std::string&) {
    return false;
}

} // namespace tarvelin::platform
