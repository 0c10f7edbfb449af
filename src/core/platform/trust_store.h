// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <openssl/ssl.h>
#include <string>
#include <vector>

namespace tarvelin::platform {

// Makes the context trust the certificate authorities this system trusts; false when none could
// be had.
bool TrustSystemCertificates(SSL_CTX* context);

// Whether the system's own check of certificate chains accepts the chain a server showed (each
// certificate in DER, the server's own first) for a TLS server of that host name. Asked when
// OpenSSL refused the chain against the authorities it was handed; false on systems whose
// authorities OpenSSL already has in full.
bool SystemAcceptsChain(const std::vector<std::string>& chain, const std::string& host);

} // namespace tarvelin::platform
