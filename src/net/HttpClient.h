#pragma once

// The HTTP client that fetches the price list: GET of one URL over HTTP/1.1 (HTTPS for an https
// URL), the body handed to a sink piece by piece. The connection is kept for the next request to the same host while the server
// allows, and cookies are kept in memory for the run. Redirects are not followed.

#include "common/Error.h"
#include "net/NetError.h"
#include "net/TcpConnection.h"
#include "net/Tls.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fotozam::net {

// A reply that is not a success; the message is the status line.
class HttpError : public Error {
public:
    HttpError(int code, const std::string& statusLine) : Error(statusLine), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

struct HttpUrl {
    std::string scheme;
    std::string host;
    std::string port;    // as written, or the scheme's
    std::string target;  // from the first "/" after the host, without a fragment; "/" when empty
};

// Splits a URL ("\" read as "/"): scheme, optional credentials, host, optional port, target. With no
// port, http takes 80, https 443 and another scheme previousPort. Throws Error with "Unknown
// Protocol" for another scheme without a port to use.
HttpUrl parseHttpUrl(std::string_view url, const std::string& previousPort = "");

// The request: request line, Host (":port" when not 80), Accept, Accept-Encoding, User-Agent and
// Cookie (when not empty), long lines folded, an empty line.
std::string httpRequest(const HttpUrl& url, const std::string& cookies);

// The second word of a status line as a whole number; -1 when there is none.
int httpStatusCode(std::string_view statusLine);

class HttpClient {
public:
    struct Settings {
        std::chrono::milliseconds connectTimeout{TcpConnection::defaultConnectTimeout};
        // The whole reply, head and body, from the request on: a price list is small, and a server
        // sending a byte now and then must not hold the customer for hours.
        std::chrono::milliseconds readTimeout{60000};
        // A laboratory's own certificate, trusted besides the system's roots (see Tls.h).
        std::string trustedCertificateFile = "";
    };
    using Sink = std::function<void(std::string_view bytes)>;

    HttpClient() : HttpClient(Settings{}) {}
    explicit HttpClient(Settings settings) : settings_(settings), tlsContext_(settings_.trustedCertificateFile) {}

    // Fetches url. On success (2xx without Location) every byte of the body has gone to sink, in
    // order, and the body is whole. Any other reply throws HttpError after its body was read and
    // dropped as it came (sink untouched; past 1 MiB the connection is closed instead). Transport
    // failures throw NetError: a close, also inside the header section or before the body announced
    // by Content-Length or chunks is whole, a reply not whole within readTimeout, a broken chunk
    // size line, a header section over 64 KiB, a line over 16384 bytes ("Max line length
    // exceeded."). An error thrown by sink ends the request and closes the connection.
    void get(const std::string& url, const Sink& sink);

private:
    struct Reply {
        std::string statusLine;
        int code = -1;
        std::multimap<std::string, std::string> headers;  // names in lower case
    };

    void exchange(const HttpUrl& url, const Sink& sink);
    Reply readHead();
    void readBody(const Reply& reply, const Sink& sink);
    std::string readLine();
    TimeoutError lateReply() const;
    void storeCookies(const std::string& host, const Reply& reply);

    Settings settings_;
    std::optional<TcpConnection> connection_;
    TlsContext tlsContext_;
    std::string connectedHost_;
    std::string connectedPort_;
    std::string lastPort_;
    TcpConnection::Deadline replyDeadline_{};
    std::map<std::string, std::map<std::string, std::string>> cookies_;  // host → name → value
};

} // namespace fotozam::net
