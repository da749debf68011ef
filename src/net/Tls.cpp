/*
 * Builds the OpenSSL client context on the first call to native() and keeps it in context_ for
 * every later call, so a client that never asks for TLS never reads the extra certificate file.
 * The move constructor and move assignment hand that pointer over and leave the source holding
 * null, so only one object frees a given context.
 */
#include "net/Tls.h"

#include "common/Files.h"
#include "net/NetError.h"
#include "net/SystemTrust.h"

#include <filesystem>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace fotozam::net {

ssl_ctx_st* TlsContext::native() const
{
    if (context_)
        return context_;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        throw NetError("TLS is not available");
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // With Required, a certificate that fails verification ends the handshake; with Opportunistic,
    // any certificate is accepted.
    SSL_CTX_set_verify(context, check_ == CertificateCheck::Required ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
    trustSystemCertificates(context);
    // The host name is then matched only against the certificate's subjectAltName, never against
    // the subject's common name.
    X509_VERIFY_PARAM_set_hostflags(SSL_CTX_get0_param(context), X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    // The library's client session cache stays off: with it, a TLS 1.3 session taken up once is not
    // offered again, and FTPS servers that require reuse (vsftpd, proftpd) refuse the next data
    // connection.
    std::error_code ignored;
    // A missing file is not an error; only a file that exists but cannot be loaded throws. The
    // half-built context is freed, and the error queue is cleared so later OpenSSL calls do not
    // report this failure.
    if (!extraTrustedFile_.empty() && std::filesystem::exists(pathOf(extraTrustedFile_), ignored)
        && SSL_CTX_load_verify_locations(context, extraTrustedFile_.c_str(), nullptr) != 1) {
        SSL_CTX_free(context);
        ERR_clear_error();
        throw NetError(extraTrustedFile_ + ": no certificates can be read from it");
    }
    return context_ = context;
}

TlsContext::TlsContext(TlsContext&& other) noexcept
    : extraTrustedFile_(std::move(other.extraTrustedFile_)), check_(other.check_),
      context_(std::exchange(other.context_, nullptr))
{
}

TlsContext& TlsContext::operator=(TlsContext&& other) noexcept
{
    // On a self-move, freeing context_ first would free the context it then takes back.
    if (this != &other) {
        SSL_CTX_free(context_);
        extraTrustedFile_ = std::move(other.extraTrustedFile_);
        check_ = other.check_;
        context_ = std::exchange(other.context_, nullptr);
    }
    return *this;
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(context_);
}

} // namespace fotozam::net
