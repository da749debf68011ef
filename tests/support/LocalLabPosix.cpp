/*
 * Starts the lab on POSIX as a child python3 process and stops it again. start() makes a fresh
 * temporary folder, runs lab.py with its stdout on a pipe, and reads the first line from that
 * pipe. The read end stays open as channel_ and the pid stays in process_ until stop(). stop()
 * closes the pipe, sends SIGTERM and, if the lab is still running, SIGKILL.
 */
#include "support/LocalLab.h"

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fotozam::test {

std::string LocalLab::start(const std::vector<std::string>& extraArguments)
{
    // emplace replaces any folder made earlier, and the lab gets the new folder's path.
    folder_ = ownFolder_.emplace().path();
    std::vector<std::string> arguments = {"/usr/bin/python3", FOTOZAM_SOURCE_DIR "/tools/lab/lab.py", "--folder", folder_};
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
    // The child's stdout becomes the pipe's write end, and the child drops its copy of the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start the local laboratory");
    }
    process_ = pid;
    channel_ = out[0];

    // The first line says the lab is ready; a lab that says nothing within 20 s failed.
    std::string line;
    pollfd waiting{out[0], POLLIN, 0};
    char c;
    // Reads byte by byte so that nothing after the first newline is taken from the pipe. The loop
    // stops at a newline, after 20 s without a new byte (counted per byte), at end-of-file, or on
    // an error. The line may keep its newline, or come back partial or empty.
    while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, 20000) > 0 && ::read(out[0], &c, 1) == 1)
        line += c;
    return line;
}

void LocalLab::stop()
{
    if (channel_ >= 0)
        ::close(static_cast<int>(channel_));
    channel_ = -1;
    // A value of 0 or -1 means no lab was started or it was already stopped.
    if (process_ <= 0)
        return;
    const auto pid = static_cast<pid_t>(process_);
    process_ = -1;
    ::kill(pid, SIGTERM);
    // Checks up to 100 times, 50 ms apart (about 5 s), before SIGKILL and a blocking waitpid that
    // reaps the child.
    for (int waited = 0; waited < 100; ++waited) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace fotozam::test
