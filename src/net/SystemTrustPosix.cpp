/*
 * Loads OpenSSL's default CA file and directory, which SSL_CERT_FILE and SSL_CERT_DIR override.
 */
#include "net/SystemTrust.h"

#include <openssl/ssl.h>

namespace fotozam::net {

void trustSystemCertificates(ssl_ctx_st* context)
{
    SSL_CTX_set_default_verify_paths(context);
}

} // namespace fotozam::net
