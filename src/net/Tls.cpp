#include "net/Tls.h"

#include "net/NetError.h"

#include <filesystem>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace fotozam::net {

ssl_ctx_st* TlsContext::native() const
{
    if (context_)
        return context_;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        throw NetError("TLS is not available");
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context);
    // Data connections of FTPS take up the control connection's session, as servers require.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT);
    std::error_code ignored;
    if (!extraTrustedFile_.empty() && std::filesystem::exists(extraTrustedFile_, ignored)
        && SSL_CTX_load_verify_locations(context, extraTrustedFile_.c_str(), nullptr) != 1) {
        SSL_CTX_free(context);
        ERR_clear_error();
        throw NetError(extraTrustedFile_ + ": no certificates can be read from it");
    }
    return context_ = context;
}

TlsContext::TlsContext(TlsContext&& other) noexcept
    : extraTrustedFile_(std::move(other.extraTrustedFile_)), context_(std::exchange(other.context_, nullptr))
{
}

TlsContext& TlsContext::operator=(TlsContext&& other) noexcept
{
    if (this != &other) {
        SSL_CTX_free(context_);
        extraTrustedFile_ = std::move(other.extraTrustedFile_);
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(context_);
}

} // namespace fotozam::net
