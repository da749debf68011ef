#include "net/TcpConnection.h"

#include "net/NetError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fotozam::net {
namespace {

// What the child below reports through its exit code.
enum Outcome { Resolved = 1, WrongError = 2, WindowsNotPainted = 3, NoNamespace = 4 };

// In a mount namespace of its own, with a resolver configuration that points at a name server on
// 127.0.0.1 which takes every query and never answers: connects with a limit of 500 ms. The
// resolver's own limit is 5 s, so an error naming our time-out is one that came at our limit.
int connectThroughASilentResolver()
{
    test::TempFolder folder;
    const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(53);
    test::writeFile(folder.file("resolv.conf"), "nameserver 127.0.0.1\noptions timeout:5 attempts:1\n");
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount(folder.file("resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0
        || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return NoNamespace;
    int hookCalls = 0;
    const ScopedWaitHook hook([&hookCalls] { ++hookCalls; });
    try {
        TcpConnection::connect("fotozam-resolver-test.example", 21, std::chrono::milliseconds(500));
        return Resolved;
    } catch (const TimeoutError& error) {
        if (std::string(error.what()).find("not resolved") == std::string::npos)
            return WrongError;
    } catch (const NetError&) {
        return WrongError;
    }
    return hookCalls >= 10 ? 0 : WindowsNotPainted;
}

// Regression: the name was resolved on the window's thread without a limit of ours: with a resolver
// that never answered, a 2 s connect took 10 s, and the windows were not painted meanwhile.
TEST(TcpConnection, ANameTheResolverNeverAnswersEndsAtTheConnectLimitWhileTheWaitHookRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a resolver of the test's own needs root (a mount namespace, port 53)";
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(connectThroughASilentResolver());
    int status = 0;
    for (int tries = 0; tries < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "connecting did not end within 10 s";
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == NoNamespace)
        GTEST_SKIP() << "this machine gives the test no mount namespace or port 53";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 resolved, 2 another error than our time-out, 3 the hook was not called";
}

} // namespace
} // namespace fotozam::net
