// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <openssl/ssl.h>

namespace tarvelin::platform {

// Makes the context trust the certificate authorities this system trusts; false when none could
// be had.
bool TrustSystemCertificates(SSL_CTX* context);

} // namespace tarvelin::platform
