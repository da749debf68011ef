#pragma once

// The certificate authorities the system trusts, for verifying servers.

struct ssl_ctx_st;

namespace fotozam::net {

// Adds them to context: the system's CA files on POSIX (or SSL_CERT_FILE, SSL_CERT_DIR), the ROOT
// certificate store on Windows, which has no CA file.
void trustSystemCertificates(ssl_ctx_st* context);

} // namespace fotozam::net
