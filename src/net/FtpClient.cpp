#include "net/FtpClient.h"

#include "common/Cp1250.h"
#include "common/Files.h"
#include "common/Text.h"
#include "common/Paths.h"
#include "net/NetError.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace fotozam::net {
namespace {

constexpr std::chrono::milliseconds kQuitReplyWait{10};
// How long a reply is awaited after the data connection broke: the server's word adds to the cause
// when it is quick. After a data connection that went silent none is awaited: the network is likely
// silent too, and the wait already spent is the one promised.
constexpr std::chrono::milliseconds kReplyAfterDataFailure{2000};
constexpr std::chrono::milliseconds kConfirmationAfterStop{2000};
constexpr std::chrono::milliseconds kSecondReplyWait{3000};

// A wait as a person reads it: "60 s", or "300 ms" for a short one.
std::string waitText(std::chrono::milliseconds wait)
{
    return wait.count() % 1000 == 0 ? std::to_string(wait.count() / 1000) + " s" : std::to_string(wait.count()) + " ms";
}

bool accepts(std::initializer_list<int> accepted, int code)
{
    return std::find(accepted.begin(), accepted.end(), code) != accepted.end();
}

bool offersSiteZone(const std::vector<std::string>& capabilities)
{
    for (const std::string& line : capabilities) {
        const std::string trimmed = asciiUpperCase(line.substr(std::min(line.find_first_not_of(' '), line.size())));
        if (trimmed.rfind("SITE ", 0) != 0)
            continue;
        std::string_view rest = std::string_view(trimmed).substr(5);
        while (!rest.empty()) {
            const auto semicolon = rest.find(';');
            std::string_view element = rest.substr(0, semicolon);
            element.remove_prefix(std::min(element.find_first_not_of(' '), element.size()));
            element = element.substr(0, element.find_last_not_of(' ') + 1);
            if (element == "ZONE")
                return true;
            rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        }
    }
    return false;
}

bool greetsLikeAZoneServer(const FtpReply& greeting)
{
    if (greeting.lines.empty())
        return false;
    const std::string& first = greeting.lines.front();
    for (const char* prefix : {"Serv-U ", "BPFTP Server ", "TitanFTP server ", "Titan FTP Server "})
        if (first.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Why the file is not what was opened any more, sent bytes of it having been read: shorter, longer
// or written since; empty when it is the same.
std::string changeAfter(const FileForReading& file, std::uint64_t sent)
{
    const FileState now = file.now();
    const std::uint64_t size = file.opened().size;
    if (sent == size && now == file.opened())
        return "";
    return "The file changed while it was sent: " + std::to_string(size) + " bytes when its upload began, "
           + std::to_string(sent) + " read, " + std::to_string(now.size) + " at its end";
}

} // namespace

FtpClient::FtpClient(Settings settings) : settings_(std::move(settings)), tlsContext_(settings_.trustedCertificateFile) {}

void FtpClient::connect(std::optional<std::chrono::milliseconds> within)
{
    loginLimit_ = within;
    capabilities_.clear();
    offersSize_ = false;
    try {
        control_ = TcpConnection::connect(settings_.host, settings_.port, loginWait(settings_.connectTimeout));
        control_->setStallTimeout(loginWait(settings_.replyTimeout));
        login();
    } catch (...) {
        loginLimit_.reset();
        disconnect();
        throw;
    }
    loginLimit_.reset();
    control_->setStallTimeout(settings_.replyTimeout);
}

std::chrono::milliseconds FtpClient::loginWait(std::chrono::milliseconds wait) const
{
    return loginLimit_ ? std::max(std::min(wait, *loginLimit_), std::chrono::milliseconds(1)) : wait;
}

void FtpClient::login()
{
    const FtpReply greeting = readReply(loginWait(settings_.replyTimeout));
    if (greeting.code != 220)
        throw FtpError(greeting);
    if (settings_.tls) {
        command("AUTH", "TLS", {234});
        control_->startTls(tlsContext_, settings_.host, loginWait(settings_.connectTimeout));
    }
    const FtpReply user = command("USER", settings_.user, {230, 232, 331});
    if (user.code == 331)
        command("PASS", settings_.password, {230});
    if (settings_.tls) {
        command("PBSZ", "0", {200});
        command("PROT", "P", {200});
    }
    send("FEAT");
    capabilities_ = capabilitiesOf(readReply(loginWait(settings_.replyTimeout)));
    offersSize_ = hasCapability(capabilities_, "SIZE");
    command("TYPE", "I", {200});
    send("SYST");
    readReply(loginWait(settings_.replyTimeout));
    if (offersSiteZone(capabilities_) || greetsLikeAZoneServer(greeting)) {
        send("SITE ZONE");
        readReply(loginWait(settings_.replyTimeout));
    }
}

void FtpClient::makeDirectory(const std::string& name)
{
    command("MKD", name, {257});
}

void FtpClient::removeDirectory(const std::string& name)
{
    command("RMD", name, {250});
}

void FtpClient::changeDirectory(const std::string& name)
{
    command("CWD", name, {200, 250});
}

void FtpClient::changeToParentDirectory()
{
    command("CDUP", "", {200, 250});
}

std::optional<std::string> FtpClient::currentDirectory()
{
    const FtpReply reply = command("PWD", "", {257});
    const auto directory = parseDirectoryReply(reply.lines.empty() ? "" : reply.lines.front());
    if (!directory)
        return std::nullopt;
    return cp1250::toUtf8(*directory);
}

std::optional<std::uint64_t> FtpClient::remoteSize(const std::string& name, bool uploadFollows)
{
    if (!uploadFollows || !pipelining() || hasCapability(capabilities_, "PRET")) {
        send("SIZE", name);
        return sizeOf(readReply(settings_.replyTimeout));
    }
    // Both lines in one write: the server has the PASV as soon as it has answered the SIZE.
    sendLines(commandLine("SIZE", name) + commandLine("PASV", ""));
    FtpReply size = readReply(settings_.replyTimeout);
    const bool outOfOrder = size.code == 227;
    FtpReply pasv;
    try {
        // The second reply follows the first at once; a server that dropped the second command
        // would otherwise hold the order up for the whole reply time-out.
        const auto second = std::min(settings_.replyTimeout, kSecondReplyWait);
        if (outOfOrder)
            pasv = std::exchange(size, readReply(second));
        else
            pasv = readReply(second);
    } catch (...) {
        stopPipelining();
        throw;
    }
    if (pasv.code == 227)
        passiveAhead_ = PassivePort{parsePasvReply(pasv.lines.empty() ? "" : pasv.lines.front()).port,
                                    std::chrono::steady_clock::now()};
    if (outOfOrder || size.code != 213 || pasv.code != 227)
        stopPipelining();
    return sizeOf(size);
}

std::optional<std::uint64_t> FtpClient::sizeOf(const FtpReply& reply)
{
    if (reply.code == 500 || reply.code == 502)
        offersSize_ = false;
    if (reply.code == 500 || reply.code == 502 || reply.code == 550)
        return std::nullopt;
    std::uint64_t size = 0;
    const std::string text = reply.lines.empty() ? "" : std::string(trimmed(reply.lines.front()));
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (reply.code != 213 || error != std::errc() || end != text.data() + text.size())
        throw FtpError(reply);
    return size;
}

void FtpClient::deleteFile(const std::string& name)
{
    command("DELE", name, {200, 250});
}

DirectoryListing FtpClient::listDirectory()
{
    const bool mlsd = hasCapability(capabilities_, "MLST");
    const FtpReply pasv = command("PASV", "", {227});
    const int port = parsePasvReply(pasv.lines.empty() ? "" : pasv.lines.front()).port;
    send(mlsd ? "MLSD" : "LIST");
    std::optional<TcpConnection> data;
    try {
        data = control_->connectToPeerPort(port, settings_.connectTimeout);
    } catch (const NetError& error) {
        throwWithQuickReply(error);
    }
    const FtpReply opening = readReply(settings_.replyTimeout);
    if (!accepts({125, 150}, opening.code))
        throw FtpError(opening);
    std::string listing;
    try {
        if (settings_.tls)
            data->startTls(tlsContext_, settings_.host, settings_.connectTimeout, &*control_);
        char piece[16384];
        while (const std::size_t n = data->readSome(piece, sizeof piece, std::chrono::steady_clock::now() + settings_.replyTimeout)) {
            if (listing.size() + n > kMaxListingSize)
                throw NetError("The listing is longer than " + std::to_string(kMaxListingSize) + " bytes");
            listing.append(piece, n);
        }
    } catch (const NetError& error) {
        data->close();
        throwWithQuickReply(error);
    }
    data->close();
    const FtpReply done = readReply(settings_.replyTimeout);
    if (!accepts({226, 250}, done.code))
        throw FtpError(done);
    return DirectoryListing(cp1250::toUtf8(listing), mlsd ? DirectoryListing::Format::Mlsd : DirectoryListing::Format::List);
}

void FtpClient::deleteIfThere(const std::string& name)
{
    command("DELE", name, {200, 250, 550});
}

void FtpClient::append(const std::string& localPath, const std::string& remoteName, std::uint64_t from,
                       const SentBytes& sentBytes)
{
    const std::string name = remoteName.empty() ? fileNamePart(localPath) : remoteName;
    if (name.find_first_of("\r\n") != std::string::npos)
        throw FtpError("A name holds a line break: " + name);
    FileForReading file(localPath);
    if (from > file.opened().size)
        throw Error(localPath + ": " + std::to_string(file.opened().size) + " bytes, fewer than the " + std::to_string(from)
                    + " the server holds");
    file.seek(from);
    if (!isConnected())
        throw NetError("Not connected");

    std::optional<PassivePort> ahead = std::exchange(passiveAhead_, std::nullopt);
    if (ahead && std::chrono::steady_clock::now() - ahead->given > kPassiveKeptFor)
        ahead.reset();
    if (!ahead && hasCapability(capabilities_, "PRET")) {
        send("PRET", "APPE " + name);
        readReply(settings_.replyTimeout);
    }
    // Data goes to the control connection's peer: a server behind NAT names an address we cannot
    // reach, and a hostile reply could aim the photos anywhere.
    const auto passivePort = [&] {
        const FtpReply pasv = command("PASV", "", {227});
        return parsePasvReply(pasv.lines.empty() ? "" : pasv.lines.front()).port;
    };
    const int port = ahead ? ahead->port : passivePort();

    send("APPE", name);
    // From here on the server may hold a part of the file.
    if (sentBytes)
        sentBytes(from);
    std::optional<TcpConnection> data;
    try {
        data = control_->connectToPeerPort(port, settings_.connectTimeout);
        // A server or network that stops taking the data must not stop the program for ever.
        data->setStallTimeout(settings_.replyTimeout);
    } catch (const NetError& error) {
        if (ahead)
            stopPipelining();
        throwWithQuickReply(error);
    }
    const FtpReply opening = readReply(settings_.replyTimeout);
    if (!accepts({110, 125, 150}, opening.code))
        throw FtpError(opening);
    std::string changed;
    try {
        if (settings_.tls)
            data->startTls(tlsContext_, settings_.host, settings_.connectTimeout, &*control_);
        const auto onServer = [&](std::size_t taken) {
            if (sentBytes)
                sentBytes(from + taken);
        };
        const std::size_t handedOver = data->sendFile(file, file.opened().size - from, onServer);
        changed = changeAfter(file, from + handedOver);
        // A photo sent as neither its old nor its new self must not count as sent: the transfer is
        // broken off, not ended.
        if (changed.empty())
            data->waitUntilTaken(handedOver, onServer, &*control_);
    } catch (const NetError& error) {
        data->close();
        throwWithQuickReply(error);
    }
    if (!changed.empty()) {
        data->close();
        throw Error(withQuickReply(changed));
    }
    // The server's reply is due within the reply time-out of the last byte taken, its wait for the
    // end of the data included. A reply that came before the server took every byte ended the
    // transfer: the data connection has nothing more to finish.
    const auto taken = std::chrono::steady_clock::now();
    if (data->unsentBytes() > 0)
        data->close();
    else
        data->finish(std::min(settings_.replyTimeout, TcpConnection::finishLimit));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(taken + settings_.replyTimeout
                                                                             - std::chrono::steady_clock::now());
    const FtpReply done = finalReply(std::max(left, std::chrono::milliseconds(1)));
    if (!accepts({225, 226, 250}, done.code))
        throw FtpError(done);
}

FtpReply FtpClient::finalReply(std::chrono::milliseconds timeout)
{
    try {
        if (auto reply = readReplyIfAny(timeout))
            return *reply;
    } catch (const NetError&) {
        throw;
    } catch (...) {
        // A stop while the server confirms a photo it has whole: its word is awaited a little longer,
        // so that the photo counts as sent. The stop lands at the next wait.
        const WithoutWaitHook confirming;
        std::optional<FtpReply> reply;
        try {
            reply = readReplyIfAny(std::min(timeout, kConfirmationAfterStop));
        } catch (const NetError&) {
            // No word came: the stop stands.
        }
        if (reply && accepts({225, 226, 250}, reply->code))
            return *reply;
        throw;
    }
    throw TimeoutError("No reply from the server within " + waitText(settings_.replyTimeout) + " of the file's last byte");
}

void FtpClient::throwWithQuickReply(const NetError& dataFailure)
{
    if (dynamic_cast<const TimeoutError*>(&dataFailure))
        throw TimeoutError(dataFailure.what());
    throw NetError(withQuickReply(dataFailure.what()));
}

std::string FtpClient::withQuickReply(std::string cause)
{
    try {
        if (const auto reply = readReplyIfAny(kReplyAfterDataFailure))
            cause += "\n" + reply->text();
    } catch (const NetError&) {
        // The data connection's failure is the cause; the control connection's state adds nothing.
    }
    return cause;
}

void FtpClient::disconnect() noexcept
{
    if (!control_)
        return;
    const WithoutWaitHook goodbye;
    try {
        if (control_->isOpen() && !control_->broken()) {
            control_->setStallTimeout(std::min(settings_.replyTimeout, TcpConnection::goodbyeLimit));
            send("QUIT");
            readReplyIfAny(kQuitReplyWait);
        }
    } catch (...) {
        // Leaving is all that is left to do: a server that does not answer changes nothing.
    }
    control_.reset();
}

void FtpClient::send(const std::string& command, const std::string& argument)
{
    sendLines(commandLine(command, argument));
}

std::string FtpClient::commandLine(const std::string& command, const std::string& argument)
{
    if (argument.find_first_of("\r\n") != std::string::npos)
        throw FtpError("A name holds a line break: " + argument);
    return command + (argument.empty() ? "" : " " + cp1250::fromUtf8(argument)) + "\r\n";
}

void FtpClient::sendLines(const std::string& lines)
{
    if (!isConnected())
        throw NetError("Not connected");
    passiveAhead_.reset();
    control_->writeAll(lines);
}

FtpReply FtpClient::readReply(std::chrono::milliseconds timeout)
{
    if (auto reply = readReplyIfAny(timeout))
        return *reply;
    throw TimeoutError("No reply from the server within " + waitText(timeout));
}

std::optional<FtpReply> FtpClient::readReplyIfAny(std::chrono::milliseconds timeout)
{
    if (!isConnected())
        throw NetError("Not connected");
    return readServerReply<FtpReplyAssembler>(*control_, timeout);
}

FtpReply FtpClient::command(const std::string& command, const std::string& argument, std::initializer_list<int> accepted)
{
    send(command, argument);
    FtpReply reply = readReply(loginWait(settings_.replyTimeout));
    if (!accepts(accepted, reply.code))
        throw FtpError(reply);
    return reply;
}

} // namespace fotozam::net
