/*
 * Turns the lab's start-up line into server ports and reads the lab's FTP event log. The
 * constructor calls the platform's start(), which sets folder_ and returns the first line, and
 * then picks each port out of that line. file() joins names onto folder_, so it and ftpEvents()
 * need a start that succeeded.
 */
#include "support/LocalLab.h"

#include "common/Files.h"

#include <sstream>
#include <stdexcept>

namespace fotozam::test {
namespace {

// The port of a server in the lab's first line: {"ports": {"ftp": 2121, …}, "folders": {…}}.
int portNamed(const std::string& json, const std::string& name)
{
    const auto ports = json.find("\"ports\"");
    // The section runs from "ports" to the first closing brace after it, so a name that appears
    // only under "folders" is not matched. With no "ports" the section is empty and every port is
    // 0.
    const std::string section = ports == std::string::npos ? "" : json.substr(ports, json.find('}', ports) - ports);
    const auto at = section.find("\"" + name + "\": ");
    // Skipping name.size() + 4 passes the two quotes, the colon and the space: "\"ftp\": 2121,"
    // gives stoi "2121,", which stops at the comma.
    return at == std::string::npos ? 0 : std::stoi(section.substr(at + name.size() + 4));
}

} // namespace

LocalLab::LocalLab(std::vector<std::string> extraArguments)
{
    const std::string line = start(extraArguments);
    ftpPort_ = portNamed(line, "ftp");
    smtpPort_ = portNamed(line, "smtp");
    webPort_ = portNamed(line, "web");
    ftpsPort_ = portNamed(line, "ftps");
    // The search includes the closing quote, so "smtp" cannot match the start of "smtp-starttls".
    smtpStartTlsPort_ = portNamed(line, "smtp-starttls");
    smtpsPort_ = portNamed(line, "smtps");
    httpsPort_ = portNamed(line, "https");
    // A constructor that throws gets no destructor call, so stop() must close the process or
    // connection here before throwing.
    if (line.find("\"ports\"") == std::string::npos) {
        stop();
        throw std::runtime_error("the local laboratory did not start (are python3-pyftpdlib and python3-aiosmtpd installed?)");
    }
}

LocalLab::~LocalLab()
{
    stop();
}

std::string LocalLab::file(const std::string& name) const
{
    return utf8Of((pathOf(folder_) / pathOf(name)).make_preferred());
}

std::vector<std::string> LocalLab::ftpEvents() const
{
    std::vector<std::string> events;
    std::istringstream lines(readFile(file("ftp-events.log")));
    for (std::string line; std::getline(lines, line);) {
        // The lab names files by their Linux paths, on every system.
        const auto space = line.find(' ');
        const auto slash = line.find_last_of('/');
        // "begin /srv/ftp/a/photo.jpg" becomes "begin photo.jpg". A slash before the first space
        // is ignored, so everything after the space is kept. A line without a space, such as
        // "login", stays whole.
        const auto name = slash == std::string::npos || slash < space ? space + 1 : slash + 1;
        events.push_back(space == std::string::npos ? line : line.substr(0, space + 1) + line.substr(name));
    }
    return events;
}

} // namespace fotozam::test
