#pragma once

// What the clients' encrypted connections trust: TLS 1.2 or newer, the server's certificate checked
// against the system's trusted roots and, when a laboratory ships one, its own certificate (a PEM
// file beside the program), and against the name of the host the program connected to, as its
// subjectAltName gives it (a name only in the subject's common name is not taken).

#include <string>
#include <utility>

struct ssl_ctx_st;

namespace fotozam::net {

// The file beside the program that holds a laboratory's own certificate, trusted besides the
// system's roots.
inline constexpr const char* kLaboratoryCertificateName = "certyfikat.pem";

// Whether a connection needs the server's certificate to verify. Opportunistic encryption, as mail
// servers use among themselves, takes any certificate: it guards against listening, not against a
// man in the middle.
enum class CertificateCheck { Required, Opportunistic };

// Made when a connection first needs it, so a client that never speaks TLS never reads the file.
class TlsContext {
public:
    // extraTrustedFile: a PEM file of certificates trusted besides the system's roots; none when
    // empty or missing.
    explicit TlsContext(std::string extraTrustedFile = "", CertificateCheck check = CertificateCheck::Required)
        : extraTrustedFile_(std::move(extraTrustedFile)), check_(check)
    {
    }
    ~TlsContext();
    TlsContext(TlsContext&& other) noexcept;
    TlsContext& operator=(TlsContext&& other) noexcept;

    // Throws NetError when the extra file is there but cannot be read as certificates.
    ssl_ctx_st* native() const;

private:
    std::string extraTrustedFile_;
    CertificateCheck check_;
    mutable ssl_ctx_st* context_ = nullptr;
};

} // namespace fotozam::net
