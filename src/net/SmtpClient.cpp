/*
 * Speaks SMTP over one TcpConnection. connect reads the 220 greeting and sends EHLO, falling back
 * to HELO, then moves to TLS at once or through STARTTLS, as Settings.tls asks. send then logs in
 * with AUTH LOGIN when needed and hands over one message, pipelined when the server lists
 * PIPELINING. connect must come before send, and each transaction starts with RSET, so the same
 * connection can carry further messages. The EHLO capability lines and the authenticated flag are
 * shared between these steps, and both are cleared whenever a connection is set up or dropped.
 */
#include "net/SmtpClient.h"

#include "common/Cp1250.h"
#include "common/Text.h"
#include "net/Base64.h"
#include "net/NetError.h"
#include "net/Sockets.h"

#include <algorithm>

namespace fotozam::net {
namespace {

bool accepts(std::initializer_list<int> accepted, int code)
{
    return std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

SmtpError errorOf(const SmtpReply& reply)
{
    return SmtpError(reply.code, reply.text());
}

// An address goes into a command line and a header line: a line break in it would start another.
void checkAddress(const std::string& address)
{
    if (address.find_first_of("\r\n") != std::string::npos)
        throw SmtpError(0, "An address holds a line break");
}

} // namespace

bool SmtpReplyAssembler::add(std::string_view line)
{
    // Blank lines before a reply's first line are skipped; after that, an empty line belongs to
    // the reply.
    if (reply_.lines.empty() && reply_.code == 0 && line.find_first_not_of(" \t") == std::string_view::npos)
        return false;
    // The code comes from the first line only, from the digits among its first three characters.
    // "250-x" gives 250; a non-digit is skipped, so "2x0" gives 20.
    if (reply_.lines.empty() && reply_.code == 0) {
        reply_.code = 0;
        for (const char c : line.substr(0, 3))
            reply_.code = c >= '0' && c <= '9' ? reply_.code * 10 + (c - '0') : reply_.code;
    }
    // The text after the code and separator; a line of four characters or fewer adds an empty
    // line.
    reply_.lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
    // A '-' in fourth place means more lines follow, as in "250-PIPELINING". A space, or a line
    // shorter than four characters, ends the reply.
    return line.size() < 4 || line[3] == ' ';
}

std::vector<std::string> authMechanisms(const std::vector<std::string>& capabilities)
{
    std::vector<std::string> mechanisms;
    for (const std::string& line : capabilities) {
        const std::string text = asciiUpperCase(line);
        // Only lines starting "AUTH " or "AUTH=" count. "AUTH=LOGIN PLAIN" gives LOGIN and PLAIN,
        // because '=' is read as a blank and empty tokens are skipped.
        if (text.size() < 5 || text.rfind("AUTH", 0) != 0 || (text[4] != ' ' && text[4] != '='))
            continue;
        std::string rest = text.substr(4);
        std::replace(rest.begin(), rest.end(), '=', ' ');
        for (std::size_t start = 0; start < rest.size();) {
            const auto end = std::min(rest.find(' ', start), rest.size());
            if (end > start)
                mechanisms.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
    }
    return mechanisms;
}

std::string greetingName(const std::string& hostName, const std::string& localAddress)
{
    // A host name holding a dot is announced as it is, as is any name when the local address is
    // unknown. Otherwise the local address is sent as an address literal, tagged IPv6 when it
    // contains ':'.
    if (hostName.find('.') != std::string::npos || localAddress.empty())
        return hostName;
    return localAddress.find(':') != std::string::npos ? "[IPv6:" + localAddress + "]" : "[" + localAddress + "]";
}

SmtpClient::SmtpClient(Settings settings)
    : settings_(std::move(settings)),
      tlsContext_(settings_.trustedCertificateFile,
                  settings_.tls == SmtpTls::Auto ? CertificateCheck::Opportunistic : CertificateCheck::Required)
{
}

void SmtpClient::connect()
{
    if (settings_.host.empty())
        throw SmtpError(0, "No SMTP server is named");
    // Capabilities and the login state belong to one connection, so a new connection starts them
    // fresh.
    capabilities_.clear();
    authenticated_ = false;
    try {
        connection_ = TcpConnection::connect(settings_.host, settings_.port, settings_.connectTimeout);
        connection_->setStallTimeout(settings_.replyTimeout);
        // Implicit TLS starts before anything is read, so the greeting already comes encrypted.
        if (settings_.tls == SmtpTls::Implicit)
            startTls();
        const SmtpReply greeting = readReply();
        if (greeting.code != 220)
            throw errorOf(greeting);
        greet();
        if (connection_->isTls() || settings_.tls == SmtpTls::No)
            return;
        const bool offered = std::any_of(capabilities_.begin(), capabilities_.end(),
                                         [](const std::string& line) { return asciiUpperCase(trimmed(line)) == "STARTTLS"; });
        // After STARTTLS the server is greeted again, and greet replaces the capability list,
        // since the list given before TLS no longer applies. With no offer, Auto goes on
        // unencrypted while Yes fails.
        if (offered) {
            expect("STARTTLS", {220});
            startTls();
            greet();
        } else if (settings_.tls == SmtpTls::Yes) {
            throw SmtpError(0, "The server offers no STARTTLS");
        }
    } catch (...) {
        disconnectAfterFailure();
        throw;
    }
}

void SmtpClient::greet()
{
    const std::string name = settings_.announcedName.empty() ? greetingName(sockets::hostName(), connection_->localAddress())
                                                             : settings_.announcedName;
    capabilities_.clear();
    write("EHLO " + name + "\r\n");
    const SmtpReply ehlo = readReply();
    // The first EHLO line is the server's greeting text, not a capability, so it is left out. When
    // EHLO is refused, HELO is tried and the list stays empty, so neither AUTH nor PIPELINING is
    // used.
    if (ehlo.code == 250)
        capabilities_.assign(ehlo.lines.begin() + 1, ehlo.lines.end());
    else
        expect("HELO " + name, {250});
}

void SmtpClient::startTls()
{
    connection_->startTls(tlsContext_, settings_.host, settings_.connectTimeout);
}

bool SmtpClient::isConnected() const
{
    return connection_.has_value() && connection_->isOpen() && !connection_->peerClosed();
}

void SmtpClient::send(const MailMessage& message, const Clock& clock)
{
    // The envelope sender is the first From address. Recipients with an empty address stay out of
    // the envelope but still appear in the To line.
    const std::string sender = message.from.empty() ? "" : message.from.front().address;
    std::vector<std::string> recipients;
    for (const MailAddress& recipient : message.recipients)
        if (!recipient.address.empty())
            recipients.push_back(recipient.address);
    // Every address is checked before anything is written, so a line break in any of them sends no
    // command at all.
    checkAddress(sender);
    checkAddress(message.sender.address);
    for (const auto* list : {&message.from, &message.replyTo, &message.recipients})
        for (const MailAddress& entry : *list)
            checkAddress(entry.address);
    if (!connection_)
        throw NetError("Not connected");

    // Login happens once per connection, at the first send.
    authenticate();
    const std::string data = messageData(message, clock.now(), clock.utcOffsetMinutes());
    const bool pipelining = std::any_of(capabilities_.begin(), capabilities_.end(),
                                        [](const std::string& line) { return asciiUpperCase(line) == "PIPELINING"; });
    if (pipelining)
        sendPipelined(sender, recipients, data);
    else
        sendStepByStep(sender, recipients, data);
}

void SmtpClient::disconnect()
{
    authenticated_ = false;
    if (!connection_)
        return;
    const WithoutWaitHook goodbye;
    std::optional<SmtpReply> reply;
    try {
        if (isConnected()) {
            // QUIT waits no longer than the shorter of replyTimeout and goodbyeLimit.
            const auto limit = std::min(settings_.replyTimeout, TcpConnection::goodbyeLimit);
            connection_->setStallTimeout(limit);
            write("QUIT\r\n");
            reply = readReplyWithin(limit);
        }
    } catch (...) {
        // A failed write or read still closes the connection before the error goes on.
        closeQuietly();
        throw;
    }
    closeQuietly();
    // The connection is already closed when a reply other than 221 is thrown. With no open
    // connection, nothing is sent and nothing is thrown.
    if (reply && reply->code != 221)
        throw errorOf(*reply);
}

void SmtpClient::authenticate()
{
    // With no user name, or when the server does not list LOGIN, the message goes out without
    // logging in.
    if (authenticated_ || settings_.user.empty())
        return;
    const auto mechanisms = authMechanisms(capabilities_);
    if (std::find(mechanisms.begin(), mechanisms.end(), "LOGIN") == mechanisms.end())
        return;
    expect("AUTH LOGIN", {334});
    // User name and password are sent in code page 1250, each base64-encoded; the user name must
    // be answered by 334 and the password by 235.
    expect(base64(cp1250::fromUtf8(settings_.user)), {334});
    expect(base64(cp1250::fromUtf8(settings_.password)), {235});
    authenticated_ = true;
}

void SmtpClient::sendPipelined(const std::string& sender, const std::vector<std::string>& recipients, const std::string& data)
{
    // All commands go out in one write, and their replies come back in the same order: RSET, MAIL,
    // one per recipient, then DATA.
    std::string batch = "RSET\r\nMAIL FROM: <" + cp1250::fromUtf8(sender) + ">\r\n";
    for (const std::string& recipient : recipients)
        batch += "RCPT TO:<" + cp1250::fromUtf8(recipient) + ">\r\n";
    write(batch + "DATA\r\n");

    std::optional<SmtpReply> failed;
    // Every reply is read even after a failure, so replies stay in step with commands; only the
    // first failure is kept to be thrown.
    const auto check = [&failed](const SmtpReply& reply, std::initializer_list<int> accepted) {
        if (!failed && !accepts(accepted, reply.code))
            failed = reply;
        return accepts(accepted, reply.code);
    };
    check(readReply(), {250});
    check(readReply(), {250});
    for (std::size_t i = 0; i < recipients.size(); ++i)
        check(readReply(), {250, 251});
    // The message is written only after DATA gets 354; otherwise the server would read its lines
    // as commands.
    if (check(readReply(), {354})) {
        write(data + ".\r\n");
        check(readReply(), {250});
    }
    if (failed)
        resetAndThrow(*failed);
}

void SmtpClient::sendStepByStep(const std::string& sender, const std::vector<std::string>& recipients, const std::string& data)
{
    write("RSET\r\n");
    // The RSET reply is read to stay in step, whatever its code.
    readReply();
    expect("MAIL FROM: <" + cp1250::fromUtf8(sender) + ">", {250});
    for (const std::string& recipient : recipients) {
        write("RCPT TO:<" + cp1250::fromUtf8(recipient) + ">\r\n");
        const SmtpReply reply = readReply();
        if (!accepts({250, 251}, reply.code))
            resetAndThrow(reply);
    }
    write("DATA\r\n");
    SmtpReply reply = readReply();
    if (reply.code != 354)
        resetAndThrow(reply);
    write(data + ".\r\n");
    reply = readReply();
    if (reply.code != 250)
        resetAndThrow(reply);
}

void SmtpClient::resetAndThrow(const SmtpReply& failed)
{
    // RSET clears the failed transaction so the connection can carry the next send. Its reply is
    // read and ignored, then the original failure is thrown.
    write("RSET\r\n");
    readReply();
    throw errorOf(failed);
}

void SmtpClient::write(const std::string& lines)
{
    if (!connection_ || !connection_->isOpen())
        throw NetError("Not connected");
    connection_->writeAll(lines);
}

SmtpReply SmtpClient::readReply()
{
    return readReplyWithin(settings_.replyTimeout);
}

SmtpReply SmtpClient::readReplyWithin(std::chrono::milliseconds timeout)
{
    if (!connection_ || !connection_->isOpen())
        throw NetError("Not connected");
    if (auto reply = readServerReply<SmtpReplyAssembler>(*connection_, timeout))
        return *reply;
    // The limit is given in whole seconds: 30000 ms shows as "30 s" and 500 ms as "0 s".
    throw TimeoutError("No reply from the server within " + std::to_string(timeout.count() / 1000) + " s");
}

SmtpReply SmtpClient::expect(const std::string& command, std::initializer_list<int> accepted)
{
    write(command + "\r\n");
    SmtpReply reply = readReply();
    if (!accepts(accepted, reply.code))
        throw errorOf(reply);
    return reply;
}

void SmtpClient::disconnectAfterFailure() noexcept
{
    const WithoutWaitHook goodbye;
    try {
        // QUIT is sent only while the connection is still usable; a broken one, or one the server
        // has closed, is just dropped.
        if (connection_ && connection_->isOpen() && !connection_->broken() && !connection_->peerClosed()) {
            const auto limit = std::min(settings_.replyTimeout, TcpConnection::goodbyeLimit);
            connection_->setStallTimeout(limit);
            connection_->writeAll("QUIT\r\n");
            readServerReply<SmtpReplyAssembler>(*connection_, limit);
        }
    } catch (...) {
        // The connection is being given up: a goodbye that fails changes nothing.
    }
    closeQuietly();
}

void SmtpClient::closeQuietly() noexcept
{
    authenticated_ = false;
    // Resetting the optional destroys the TcpConnection.
    connection_.reset();
}

} // namespace fotozam::net
