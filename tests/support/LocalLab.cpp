#include "support/LocalLab.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fotozam::test {
namespace {

// The port of a server in the lab's first line: {"ports": {"ftp": 2121, …}, "folders": {…}}.
int portNamed(const std::string& json, const std::string& name)
{
    const auto ports = json.find("\"ports\"");
    const std::string section = ports == std::string::npos ? "" : json.substr(ports, json.find('}', ports) - ports);
    const auto at = section.find("\"" + name + "\": ");
    return at == std::string::npos ? 0 : std::stoi(section.substr(at + name.size() + 4));
}

} // namespace

LocalLab::LocalLab(std::vector<std::string> extraArguments)
{
    std::vector<std::string> arguments = {"/usr/bin/python3", FOTOZAM_SOURCE_DIR "/tools/lab/lab.py", "--folder", folder_.path()};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start the local laboratory");
    }

    // The first line says the lab is ready; a lab that says nothing within 20 s failed.
    std::string line;
    pollfd waiting{out[0], POLLIN, 0};
    char c;
    while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, 20000) > 0 && ::read(out[0], &c, 1) == 1)
        line += c;
    output_ = out[0];
    ftpPort_ = portNamed(line, "ftp");
    smtpPort_ = portNamed(line, "smtp");
    webPort_ = portNamed(line, "web");
    ftpsPort_ = portNamed(line, "ftps");
    smtpStartTlsPort_ = portNamed(line, "smtp-starttls");
    smtpsPort_ = portNamed(line, "smtps");
    httpsPort_ = portNamed(line, "https");
    if (line.find("\"ports\"") == std::string::npos) {
        stop();
        throw std::runtime_error("the local laboratory did not start (are python3-pyftpdlib and python3-aiosmtpd installed?)");
    }
}

LocalLab::~LocalLab()
{
    stop();
}

void LocalLab::stop()
{
    if (output_ >= 0)
        ::close(output_);
    output_ = -1;
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    for (int waited = 0; waited < 100; ++waited) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::vector<std::string> LocalLab::ftpEvents() const
{
    std::vector<std::string> events;
    std::istringstream lines(readFile(folder_.file("ftp-events.log")));
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        events.push_back(space == std::string::npos
                             ? line
                             : line.substr(0, space + 1) + std::filesystem::path(line.substr(space + 1)).filename().string());
    }
    return events;
}

} // namespace fotozam::test
