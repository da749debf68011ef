#pragma once

// What the clients' encrypted connections trust: TLS 1.2 or newer, the server's certificate checked
// against the system's trusted roots and, when a laboratory ships one, its own certificate (a PEM
// file beside the program), and against the name of the host the program connected to.

#include <memory>
#include <string>

struct ssl_ctx_st;

namespace fotozam::net {

// The file beside the program that holds a laboratory's own certificate, trusted besides the
// system's roots.
inline constexpr const char* kLaboratoryCertificateName = "certyfikat.pem";

class TlsContext {
public:
    // extraTrustedFile: a PEM file of certificates trusted besides the system's roots; none when
    // empty or missing. Throws NetError when the file is there but cannot be read as certificates.
    explicit TlsContext(const std::string& extraTrustedFile = "");
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    ssl_ctx_st* native() const { return context_; }

private:
    ssl_ctx_st* context_;
};

} // namespace fotozam::net
