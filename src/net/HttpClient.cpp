/*
 * Performs HTTP/1.1 GET requests over a single kept connection, keeping cookies per host. get
 * parses the URL, remembers its port for a later URL that names none, and runs exchange. exchange
 * reuses the connection only for the same host, port and scheme while it is still open. It then
 * sends the request with the host's stored cookies, reads the head past interim 100 replies, and
 * stores the new cookies. A 2xx body without a Location header is streamed to the sink; any other
 * body is drained and the status thrown as HttpError. The head and body share one deadline, set
 * once the request is written.
 */
#include "net/HttpClient.h"

#include "common/Text.h"
#include "net/MailMessage.h"
#include "net/NetError.h"

#include <algorithm>
#include <charconv>

namespace fotozam::net {
namespace {

// Limits on a single line, and on the status line plus headers, where each line counts with its CR
// LF.
constexpr std::size_t kMaxLineLength = 16384;
constexpr std::size_t kMaxHeaderSection = 64 * 1024;
// Past this much of an error body, the connection is dropped instead of read further.
constexpr std::size_t kMaxDroppedBody = 1024 * 1024;
constexpr int kMaxInterimReplies = 16;

// An error reply's body is read only to keep the connection usable; past this much it is not worth it.
class BodyTooLong : public std::exception {};

// Gives the first value of a header. Names are stored lower-cased by readHead, so callers pass
// lower-case names.
std::optional<std::string> header(const std::multimap<std::string, std::string>& headers, const std::string& name)
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::nullopt : std::optional<std::string>(found->second);
}

} // namespace

// Without "://" the scheme is empty and the authority starts at the text's beginning.
// "example.com:8080/x" gives host example.com, port 8080 and target /x. A later "example.com/y"
// with previousPort 8080 reuses port 8080.
HttpUrl parseHttpUrl(std::string_view text, const std::string& previousPort)
{
    std::string url(text);
    std::replace(url.begin(), url.end(), '\\', '/');
    HttpUrl parsed;
    const auto schemeEnd = url.find("://");
    parsed.scheme = schemeEnd == std::string::npos ? "" : asciiLowerCase(url.substr(0, schemeEnd));
    const std::size_t authorityStart = schemeEnd == std::string::npos ? 0 : schemeEnd + 3;
    const auto targetStart = url.find('/', authorityStart);
    std::string authority = url.substr(authorityStart, targetStart == std::string::npos ? std::string::npos : targetStart - authorityStart);
    // Everything up to the last '@' is user information and is dropped.
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    const auto colon = authority.rfind(':');
    parsed.host = authority.substr(0, colon);
    parsed.port = colon == std::string::npos ? "" : authority.substr(colon + 1);
    parsed.target = targetStart == std::string::npos ? "/" : url.substr(targetStart);
    parsed.target = parsed.target.substr(0, parsed.target.find('#'));
    if (parsed.target.empty())
        parsed.target = "/";

    // An explicit port wins. Otherwise http gives 80 and https gives 443, and any other scheme
    // falls back to the previous URL's port.
    if (parsed.port.empty())
        parsed.port = parsed.scheme == "http" ? "80" : parsed.scheme == "https" ? "443" : previousPort;
    if (parsed.port.empty())
        throw Error("Unknown Protocol");
    return parsed;
}

std::string httpRequest(const HttpUrl& url, const std::string& cookies)
{
    std::string request = "GET " + url.target + " HTTP/1.1\r\n";
    // Only port 80 is left out of Host, so an https URL sends "host:443".
    request += "Host: " + url.host + (url.port == "80" ? "" : ":" + url.port) + "\r\n";
    request += "Accept: text/html, */*\r\n";
    request += "Accept-Encoding: identity\r\n";
    request += "User-Agent: Mozilla/3.0 (compatible; Fotozam)\r\n";
    if (!cookies.empty())
        request += foldHeader("Cookie: " + cookies);
    return request + "\r\n";
}

int httpStatusCode(std::string_view statusLine)
{
    // The code is the second word, which must be a whole number: "HTTP/1.1 404 Not Found" gives
    // 404, and "HTTP/1.1" alone gives -1.
    const auto first = statusLine.find_first_not_of(' ');
    const auto space = statusLine.find(' ', first == std::string_view::npos ? 0 : first);
    if (space == std::string_view::npos)
        return -1;
    const auto start = statusLine.find_first_not_of(' ', space);
    if (start == std::string_view::npos)
        return -1;
    const std::string_view word = statusLine.substr(start, statusLine.find(' ', start) - start);
    int code = -1;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), code);
    return error == std::errc() && end == word.data() + word.size() ? code : -1;
}

void HttpClient::get(const std::string& text, const Sink& sink)
{
    // The port is remembered before the exchange, so it carries over even when the request fails.
    const HttpUrl url = parseHttpUrl(text, lastPort_);
    lastPort_ = url.port;
    try {
        exchange(url, sink);
    } catch (const HttpError&) {
        // Any other failure, such as a time-out or a broken body, leaves the connection partway
        // through a reply, so it is dropped.
        throw;  // a whole reply was read: the connection is kept or closed as the server said
    } catch (...) {
        connection_.reset();
        throw;
    }
}

void HttpClient::exchange(const HttpUrl& url, const Sink& sink)
{
    const bool tls = url.scheme == "https";
    // A connection that the server has already closed is not reused, even for the same host.
    const bool reusable = connection_ && connectedHost_ == url.host && connectedPort_ == url.port
                          && connection_->isTls() == tls && connection_->isOpen() && !connection_->peerClosed();
    if (!reusable) {
        connection_.reset();
        int port = 0;
        std::from_chars(url.port.data(), url.port.data() + url.port.size(), port);
        connection_ = TcpConnection::connect(url.host, port, settings_.connectTimeout);
        connection_->setStallTimeout(settings_.readTimeout);
        if (tls)
            connection_->startTls(tlsContext_, url.host, settings_.connectTimeout);
        connectedHost_ = url.host;
        connectedPort_ = url.port;
    }

    std::string cookies;
    // Cookies for the host are joined as "a=1; b=2".
    for (const auto& [name, value] : cookies_[url.host])
        cookies += (cookies.empty() ? "" : "; ") + name + "=" + value;
    connection_->writeAll(httpRequest(url, cookies));
    // One deadline covers the whole reply, head and body together, from the moment the request has
    // been written.
    replyDeadline_ = std::chrono::steady_clock::now() + settings_.readTimeout;

    Reply reply = readHead();
    // A server that sends nothing but interim replies is not let go on for ever.
    for (int interim = 0; reply.code == 100; ++interim) {
        if (interim == kMaxInterimReplies)
            throw NetError("Too many interim replies");
        reply = readHead();
    }
    // Cookies are taken from the final reply only.
    storeCookies(url.host, reply);

    // A 2xx with a Location header counts as a failure. It is not followed; it is thrown as
    // HttpError.
    const bool success = reply.code >= 200 && reply.code <= 299 && !header(reply.headers, "location");
    bool droppedEnough = false;
    if (success) {
        readBody(reply, sink);
    } else {
        std::size_t dropped = 0;
        try {
            // The sink throws once more than 1 MiB has been dropped, which leaves body bytes
            // unread on the connection.
            readBody(reply, [&dropped](std::string_view bytes) {
                dropped += bytes.size();
                if (dropped > kMaxDroppedBody)
                    throw BodyTooLong();
            });
        } catch (const BodyTooLong&) {
            droppedEnough = true;
        }
    }

    const auto says = [&reply](const char* name) { return asciiLowerCase(trimmed(header(reply.headers, name).value_or(""))) == "close"; };
    // Unread body bytes, "close" in Connection or Proxy-Connection, or a peer that has closed all
    // make the connection unusable for the next request.
    if (droppedEnough || says("connection") || says("proxy-connection") || connection_->peerClosed())
        connection_.reset();
    // The throw comes after the decision on the connection, so get's HttpError branch leaves that
    // decision standing.
    if (!success)
        throw HttpError(reply.code, reply.statusLine);
}

HttpClient::Reply HttpClient::readHead()
{
    std::size_t left = kMaxHeaderSection;
    const auto nextLine = [&] {
        // Each line counts with its CR LF against the 64 KiB allowance, so a long run of headers
        // fails even when every single line is short.
        std::string line = readLine();
        if (line.size() + 2 > left)
            throw NetError("The header section is longer than " + std::to_string(kMaxHeaderSection) + " bytes");
        left -= line.size() + 2;
        return line;
    };
    Reply reply;
    reply.statusLine = nextLine();
    reply.code = httpStatusCode(reply.statusLine);
    // The head ends at its first empty line. Lines without a colon are ignored, and repeated
    // headers are all kept.
    for (std::string line = nextLine(); !line.empty(); line = nextLine()) {
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            reply.headers.emplace(asciiLowerCase(trimmed(std::string_view(line).substr(0, colon))),
                                  std::string(trimmed(std::string_view(line).substr(colon + 1))));
    }
    return reply;
}

void HttpClient::readBody(const Reply& reply, const Sink& sink)
{
    // These codes never carry a body, so reading one would block until the deadline.
    if (reply.code == 204 || reply.code == 304 || (reply.code >= 100 && reply.code < 200))
        return;
    char buffer[64 * 1024];
    // Copies up to count bytes (all until the server closes when count is none); the number copied.
    const auto copy = [&](std::optional<std::size_t> count) {
        std::size_t copied = 0;
        while (!count || copied < *count) {
            const std::size_t wanted = count ? std::min(sizeof buffer, *count - copied) : sizeof buffer;
            std::size_t n = 0;
            try {
                n = connection_->readSome(buffer, wanted, replyDeadline_);
            } catch (const TimeoutError&) {
                throw lateReply();
            }
            if (n == 0)
                break;
            sink(std::string_view(buffer, n));
            copied += n;
        }
        return copied;
    };

    // Chunked transfer is recognized by substring and takes precedence over Content-Length.
    if (asciiLowerCase(header(reply.headers, "transfer-encoding").value_or("")).find("chunked") != std::string::npos) {
        for (;;) {
            const std::string line = readLine();
            const std::string_view sizeText = std::string_view(line).substr(0, line.find(' '));
            std::size_t size = 0;
            // Sizes are hexadecimal: "1a" means 26 bytes. Anything after a space on the size line
            // is ignored.
            const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
            // A size that does not read is a broken body, not its end: what came is not all of it.
            if (sizeText.empty() || error != std::errc() || end != sizeText.data() + sizeText.size())
                throw NetError("Broken chunk size line: " + line.substr(0, 64));
            if (size == 0)
                break;
            if (copy(size) != size)
                throw NetError("Connection closed by peer");
            // Discards the CR LF that follows each chunk's data.
            readLine();
        }
        // Reads the line that ends the chunked body after the zero-size chunk.
        readLine();
        return;
    }
    const std::optional<std::string> length = header(reply.headers, "content-length");
    long long declared = -1;
    if (length) {
        const std::string_view text = trimmed(*length);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), declared);
        // A Content-Length that does not read, is negative or exceeds 0x7FFFFFFF is treated as
        // absent.
        if (error != std::errc() || end != text.data() + text.size() || declared < 0 || declared > 0x7FFFFFFF)
            declared = -1;
    }
    if (declared > 0 && copy(static_cast<std::size_t>(declared)) != static_cast<std::size_t>(declared))
        throw NetError("Connection closed by peer before the whole body came");
    // Without a usable length, the body runs until the server closes, and exchange then sees
    // peerClosed and drops the connection.
    if (declared < 0)
        copy(std::nullopt);
}

std::string HttpClient::readLine()
{
    // A line not read by the deadline is reported as a late reply.
    if (auto line = connection_->readLine(replyDeadline_, kMaxLineLength))
        return *line;
    throw lateReply();
}

TimeoutError HttpClient::lateReply() const
{
    // The time-out is stated in whole seconds, so 30000 ms reads "30 s" and 1500 ms reads "1 s".
    return TimeoutError("The whole reply did not come within " + std::to_string(settings_.readTimeout.count() / 1000) + " s");
}

void HttpClient::storeCookies(const std::string& host, const Reply& reply)
{
    // Only the name=value before the first ';' is kept; attributes such as Path are ignored. Pairs
    // with an empty name are skipped, and a new value replaces the old one for that host.
    // "sid=abc; Path=/" stores sid=abc.
    for (const char* name : {"set-cookie", "set-cookie2"}) {
        const auto [first, last] = reply.headers.equal_range(name);
        for (auto it = first; it != last; ++it) {
            const std::string_view pair = trimmed(std::string_view(it->second).substr(0, it->second.find(';')));
            const auto equals = pair.find('=');
            if (equals != std::string_view::npos && equals > 0)
                cookies_[host][std::string(trimmed(pair.substr(0, equals)))] = std::string(trimmed(pair.substr(equals + 1)));
        }
    }
}

} // namespace fotozam::net
