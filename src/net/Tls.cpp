#include "net/Tls.h"

#include "net/NetError.h"

#include <filesystem>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace fotozam::net {

TlsContext::TlsContext(const std::string& extraTrustedFile) : context_(SSL_CTX_new(TLS_client_method()))
{
    if (!context_)
        throw NetError("TLS is not available");
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context_);
    // Data connections of FTPS take up the control connection's session, as servers require.
    SSL_CTX_set_session_cache_mode(context_, SSL_SESS_CACHE_CLIENT);
    std::error_code ignored;
    if (!extraTrustedFile.empty() && std::filesystem::exists(extraTrustedFile, ignored)
        && SSL_CTX_load_verify_locations(context_, extraTrustedFile.c_str(), nullptr) != 1) {
        SSL_CTX_free(context_);
        ERR_clear_error();
        throw NetError(extraTrustedFile + ": no certificates can be read from it");
    }
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(context_);
}

} // namespace fotozam::net
