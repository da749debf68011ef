/*
 * Adds every certificate that OpenSSL can parse from the Windows ROOT store to the context, on top
 * of OpenSSL's default verify paths.
 */
#include "net/SystemTrust.h"

#include <windows.h>
#include <wincrypt.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace fotozam::net {

// The variables still count, as on POSIX; a certificate the store holds twice is taken once.
void trustSystemCertificates(ssl_ctx_st* context)
{
    SSL_CTX_set_default_verify_paths(context);
    X509_STORE* trusted = SSL_CTX_get_cert_store(context);
    const HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
    // If the store cannot be opened, only the default paths stay trusted.
    if (!store)
        return;
    for (PCCERT_CONTEXT certificate = ::CertEnumCertificatesInStore(store, nullptr); certificate;
         certificate = ::CertEnumCertificatesInStore(store, certificate)) {
        const unsigned char* der = certificate->pbCertEncoded;
        // d2i_X509 advances der as it reads, and a certificate that cannot be parsed is skipped.
        if (X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(certificate->cbCertEncoded))) {
            X509_STORE_add_cert(trusted, x509);
            X509_free(x509);
        }
    }
    ::CertCloseStore(store, 0);
    // This clears the errors left by failed parses or adds, so a later throwTlsError does not
    // report them as its own.
    ERR_clear_error();
}

} // namespace fotozam::net
