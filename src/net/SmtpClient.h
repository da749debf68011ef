#pragma once

// The SMTP client that tells the laboratory about an order: a plain TCP connection, EHLO (else
// HELO), AUTH LOGIN when offered, one mail transaction per send (pipelined when the server offers
// it), QUIT. Every operation blocks until it is done; failures throw SmtpError (with the server's
// reply) or NetError (the transport's message).

#include "common/Clock.h"
#include "common/Error.h"
#include "net/MailMessage.h"
#include "net/ServerReply.h"
#include "net/TcpConnection.h"
#include "net/Tls.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fotozam::net {

class SmtpError : public Error {
public:
    SmtpError(int code, const std::string& text) : Error(text), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Its lines are taken from each line's fifth character on.
using SmtpReply = ServerReply;

// Collects one reply line by line: blank lines ahead are skipped; a line whose fourth character is
// a space, or that is shorter than four characters, ends it; its first three characters are the code.
class SmtpReplyAssembler {
public:
    bool add(std::string_view line);
    const SmtpReply& reply() const { return reply_; }

private:
    SmtpReply reply_;
};

// The authentication mechanisms an EHLO capability list offers: every line starting with "AUTH"
// and a space or "=", upper-cased, "=" read as a space, split at spaces.
std::vector<std::string> authMechanisms(const std::vector<std::string>& capabilities);

// This machine's host name; "localhost" when it cannot be had.
std::string localHostName();

// The name EHLO and HELO announce, as servers accept it: the host name when it is fully qualified
// (holds a dot), else the address literal of the connection's local end: "[192.0.2.7]",
// "[IPv6:2001:db8::7]". A server checking for a qualified name refused a bare "vm".
std::string greetingName(const std::string& hostName, const std::string& localAddress);

// How the mail connection is encrypted: Auto starts TLS when the server offers STARTTLS, taking
// any certificate (opportunistic, as mail servers among themselves), and goes on in plain text when
// it offers none; No never does; Yes refuses a server without STARTTLS; Implicit speaks TLS from the
// first byte (port 465). Yes and Implicit require the certificate to verify.
enum class SmtpTls { Auto, No, Yes, Implicit };

class SmtpClient {
public:
    struct Settings {
        std::string host;
        int port = 25;
        std::string user;
        std::string password;
        // Empty: greetingName of this machine's name and the connection's local address.
        std::string announcedName = "";
        std::chrono::milliseconds connectTimeout{30000};
        std::chrono::milliseconds replyTimeout{60000};
        SmtpTls tls = SmtpTls::Auto;
        // A laboratory's own certificate, trusted besides the system's roots (see Tls.h).
        std::string trustedCertificateFile = "";
    };

    explicit SmtpClient(Settings settings);

    // Greeting 220; "EHLO name" (the announced name; 250: its lines after the first are the
    // capabilities), else "HELO name" (250). With TLS (Settings::tls): implicit TLS before the
    // greeting, or "STARTTLS" (220), the handshake and "EHLO name" again (250); a failed start
    // never falls back to plain text. An empty host fails before any network activity. On a
    // failure the connection is closed again (with QUIT when still open) and the error thrown.
    void connect();

    // Whether the connection is open and the server has not closed it (unread data counts as open).
    // Does not wait.
    bool isConnected() const;

    // AUTH LOGIN once per connection when offered and the user name is not empty (334, 334, 235),
    // then "RSET", "MAIL FROM: <from>", "RCPT TO:<recipient>"…, "DATA", the message data and ".":
    // in one batch when the server offers PIPELINING, else step by step. A refused step is followed
    // by "RSET" and thrown. An address holding CR or LF fails before anything is sent.
    void send(const MailMessage& message, const Clock& clock);

    // "QUIT", expecting 221 within 5 s at most (a goodbye: the wait hook is not called). The
    // connection is closed and the authentication forgotten in every case; a wrong reply or a
    // failure is thrown after that.
    void disconnect();

    // The goodbye after a failure, best effort: "QUIT" and its reply within 5 s at most, nothing
    // sent through a broken connection (a failed handshake, a stall, a reset); then closed. Never
    // throws, so the failure that led here stays the one reported.
    void disconnectAfterFailure() noexcept;

private:
    void greet();
    void startTls();
    void write(const std::string& lines);
    // Throws TimeoutError when no whole reply came within the reply time-out.
    SmtpReply readReply();
    SmtpReply readReplyWithin(std::chrono::milliseconds timeout);
    SmtpReply expect(const std::string& command, std::initializer_list<int> accepted);
    void authenticate();
    void sendPipelined(const std::string& sender, const std::vector<std::string>& recipients, const std::string& data);
    void sendStepByStep(const std::string& sender, const std::vector<std::string>& recipients, const std::string& data);
    [[noreturn]] void resetAndThrow(const SmtpReply& failed);
    void closeQuietly() noexcept;

    Settings settings_;
    std::optional<TcpConnection> connection_;
    TlsContext tlsContext_;
    std::vector<std::string> capabilities_;
    bool authenticated_ = false;
};

} // namespace fotozam::net
