#include "support/LabDaemons.h"

#include "support/LabBroker.h"

#include <sstream>
#include <stdexcept>

// The daemons are Linux servers started as root: the broker has tests/windows/LabDaemonHost start them.
namespace fotozam::test {
namespace {

std::string daemonRequest(const std::vector<std::string>& command)
{
    return "{\"daemon\": " + jsonList(command) + "}";
}

} // namespace

std::string labDaemonsUnavailable()
{
    BrokerAnswer answer = askLabBroker(daemonRequest({"check"}), 1);
    loopback::close(answer.connection);
    return answer.lines.empty() ? "the laboratory broker cannot start the daemons" : answer.lines.front();
}

LabDaemon::LabDaemon(const CertificateNames&) {}

void LabDaemon::start(const std::vector<std::string>& command)
{
    BrokerAnswer answer = askLabBroker(daemonRequest(command), 1);
    process_ = answer.connection;
    std::istringstream line(answer.lines.empty() ? "" : answer.lines.front());
    std::string folder;
    if (!(line >> port_ >> folder)) {
        stop();
        throw std::runtime_error(command.front() + " did not start: " + (answer.lines.empty() ? "" : answer.lines.front()));
    }
    folder_ = wineDrivePath(folder);
}

LabDaemon::~LabDaemon()
{
    stop();
}

void LabDaemon::stop()
{
    if (process_ != loopback::kNoSocket)
        loopback::close(process_);
    process_ = loopback::kNoSocket;
}

Vsftpd::Vsftpd()
{
    start({"vsftpd"});
}

Vsftpd::~Vsftpd() = default;

Proftpd::Proftpd(const std::string& tlsProtocol)
{
    start({"proftpd", tlsProtocol});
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
