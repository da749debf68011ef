/*
 * Runs the lab's server daemons for a test program on Windows by asking the laboratory broker,
 * instead of spawning them here. Each request is a JSON object whose "daemon" key holds a command
 * list. start() sends the request and keeps the broker connection as process_ for the daemon's
 * lifetime. It then reads the port and folder from the first line of the answer, and stop() closes
 * that connection. The constructors of the derived classes only choose the command and its
 * arguments.
 */
#include "support/LabDaemons.h"

#include "support/LabBroker.h"

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

// The daemons are Linux servers started as root: the broker has tests/windows/LabDaemonHost start them.
namespace fotozam::test {
namespace {

std::string daemonRequest(const std::vector<std::string>& command)
{
    // For {"vsftpd", "3"} the request is {"daemon": L}, where L is the text jsonList makes of that
    // list.
    return "{\"daemon\": " + jsonList(command) + "}";
}

} // namespace

std::string labDaemonsUnavailable()
{
    BrokerAnswer answer = askLabBroker(daemonRequest({"check"}), 1);
    // The connection is closed at once because only the one line of the answer is needed.
    loopback::close(answer.connection);
    // Returns the broker's first line as it stands; when no line came back, it returns a fixed
    // reason instead.
    return answer.lines.empty() ? "the laboratory broker cannot start the daemons" : answer.lines.front();
}

LabDaemon::LabDaemon(const CertificateNames&) {}

void LabDaemon::start(const std::vector<std::string>& command)
{
    BrokerAnswer answer = askLabBroker(daemonRequest(command), 1);
    // Stored before parsing, so that stop() can close the connection when parsing fails and the
    // destructor can close it later.
    process_ = answer.connection;
    std::istringstream line(answer.lines.empty() ? "" : answer.lines.front());
    std::string folder;
    // The line must start with a number and then a token without spaces, e.g. "2121 /home/lab"
    // gives port_ 2121. Anything else closes the connection and throws.
    if (!(line >> port_ >> folder)) {
        stop();
        throw std::runtime_error(command.front() + " did not start: " + (answer.lines.empty() ? "" : answer.lines.front()));
    }
    folder_ = wineDrivePath(folder);
}

void LabDaemon::waitUntilNoConnections() const
{
    // Only waits a fixed 2 s; it does not count any connections.
    std::this_thread::sleep_for(std::chrono::seconds(2));
}

LabDaemon::~LabDaemon()
{
    stop();
}

void LabDaemon::stop()
{
    // The guard and the reset let stop() run twice, once after a failed start() and again in the
    // destructor, without closing twice.
    if (process_ != loopback::kNoSocket)
        loopback::close(process_);
    process_ = loopback::kNoSocket;
}

Vsftpd::Vsftpd(int sessionsPerAddress)
{
    start({"vsftpd", std::to_string(sessionsPerAddress)});
}

Vsftpd::~Vsftpd() = default;

Proftpd::Proftpd(const std::string& tlsProtocol, int sessionsPerHost)
{
    start({"proftpd", tlsProtocol, std::to_string(sessionsPerHost)});
}

PureFtpd::PureFtpd(int sessionsPerAddress)
{
    start({"pure-ftpd", std::to_string(sessionsPerAddress)});
}

Postfix::Postfix()
{
    start({"postfix"});
}

Nginx::Nginx(const std::string& keepAlive, const CertificateNames& names) : LabDaemon(names)
{
    start({"nginx", keepAlive, names.commonName, names.subjectAltName});
}

} // namespace fotozam::test
