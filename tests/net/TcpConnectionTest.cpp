#include "net/TcpConnection.h"

#include "common/Files.h"
#include "net/FtpClient.h"
#include "net/NetError.h"
#include "net/SmtpClient.h"
#include "net/Tls.h"
#include "support/ScriptedFtpServer.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fotozam::net {
namespace {

// What the child below reports through its exit code.
enum Outcome { Resolved = 1, WrongError = 2, WindowsNotPainted = 3, NoNamespace = 4 };

// What a wait hook throws when the customer stops: no error of the network's.
struct Stop {};

// In a mount namespace of its own, with a resolver configuration that points at a name server on
// 127.0.0.1 which takes every query and never answers: connects with a limit of 500 ms. The
// resolver's own limit is 5 s, so an error naming our time-out is one that came at our limit. With
// stopInTheWait the hook throws a stop, which must come out of connect as it was thrown.
int connectThroughASilentResolver(bool stopInTheWait = false)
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
    const ScopedWaitHook hook([&hookCalls, stopInTheWait] {
        if (++hookCalls == 3 && stopInTheWait)
            throw Stop();
    });
    try {
        TcpConnection::connect("fotozam-resolver-test.example", 21, std::chrono::milliseconds(500));
        return Resolved;
    } catch (const Stop&) {
        return stopInTheWait ? 0 : WrongError;
    } catch (const TimeoutError& error) {
        if (stopInTheWait)
            return WrongError;
        if (std::string(error.what()).find("not resolved") == std::string::npos)
            return WrongError;
    } catch (const NetError&) {
        return WrongError;
    }
    return hookCalls >= 10 ? 0 : WindowsNotPainted;
}

// Runs body in a child process and returns its exit code; -1 when it did not end within 10 s.
int inAChild(int (*body)())
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    for (int tries = 0; tries < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Regression: the name was resolved on the window's thread without a limit of ours: with a resolver
// that never answered, a 2 s connect took 10 s, and the windows were not painted meanwhile.
TEST(TcpConnection, ANameTheResolverNeverAnswersEndsAtTheConnectLimitWhileTheWaitHookRuns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a resolver of the test's own needs root (a mount namespace, port 53)";
    const int outcome = inAChild([] { return connectThroughASilentResolver(); });
    if (outcome == NoNamespace)
        GTEST_SKIP() << "this machine gives the test no mount namespace or port 53";
    EXPECT_EQ(outcome, 0) << "1 resolved, 2 another error than our time-out, 3 the hook was not called";
}

// A listening socket on 127.0.0.1 whose queue is full: it takes no connection and drops attempts.
class FullListener {
public:
    FullListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            queued_.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            ::connect(queued_.back(), reinterpret_cast<sockaddr*>(&address), length);
        }
    }
    ~FullListener()
    {
        for (const int fd : queued_)
            ::close(fd);
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int port_ = 0;
    std::vector<int> queued_;
};

// Regression: the bytes told were those handed to the system, and the bar stood at 100 % while a
// slow server still read megabytes. Now only what the peer's system took is told: never more than
// waits in the peer's queue while the peer reads nothing.
TEST(TcpConnection, AFileSentTellsTheBytesThePeerTookNotThoseHandedOver)
{
    test::TempFolder folder;
    test::writeFile(folder.file("big.jpg"), std::string(32 << 20, 'x'));
    test::Listener peer;
    TcpConnection connection = TcpConnection::connect("127.0.0.1", peer.port());
    const auto accepted = peer.accept();
    connection.setStallTimeout(std::chrono::milliseconds(300));
    FileForReading file(folder.file("big.jpg"));
    std::size_t told = 0;
    int toldMoreThanTaken = 0;
    EXPECT_THROW(connection.sendFile(file, 32 << 20,
                                     [&](std::size_t taken) {
                                         int queued = 0;
                                         ::ioctl(accepted->descriptor(), FIONREAD, &queued);
                                         told = taken;
                                         toldMoreThanTaken += taken > static_cast<std::size_t>(queued) ? 1 : 0;
                                     }),
                 TimeoutError)
        << "the peer reads nothing";
    EXPECT_GT(told, 0u);
    EXPECT_EQ(toldMoreThanTaken, 0);
    EXPECT_GT(connection.unsentBytes(), 0u) << "bytes were handed over that the peer never took";
}

// Regression: a stop thrown by the wait hook while an upload's data connection was being finished
// left a noexcept function: the program ended. Every wait takes the stop as a clean failure, and
// the clean-ups and goodbyes never call the hook: they end on their own, bounded, and say goodbye.
TEST(TcpConnection, AStopFromTheWaitHookEndsEveryWaitCleanlyAndNeverReachesTheCleanUps)
{
    using std::chrono::milliseconds;
    test::TempFolder folder;
    test::writeFile(folder.file("big.jpg"), std::string(16 << 20, 'x'));
    const auto stopping = [] { return ScopedWaitHook([] { throw Stop(); }); };
    const FtpClient::Settings ftp = {.host = "127.0.0.1", .user = "u", .password = "p", .replyTimeout = milliseconds(2000),
                                     .connectTimeout = milliseconds(2000)};
    struct Case {
        const char* wait;
        // What happens there while the hook stops every wait: "stopped" when the stop came out.
        std::function<std::string()> run;
    };
    const std::vector<Case> cases = {
        {"connect", [&] {
             const FullListener dropping;
             const auto hook = stopping();
             try {
                 TcpConnection::connect("127.0.0.1", dropping.port(), milliseconds(2000));
             } catch (const Stop&) {
                 return std::string("stopped");
             }
             return std::string("connected");
         }},
        {"TLS handshake", [&] {
             test::Listener silent;
             TcpConnection connection = TcpConnection::connect("127.0.0.1", silent.port());
             const auto accepted = silent.accept();
             const TlsContext context;
             const auto hook = stopping();
             try {
                 connection.startTls(context, "127.0.0.1", milliseconds(2000));
             } catch (const Stop&) {
                 return std::string(connection.broken() ? "stopped" : "stopped, not broken");
             }
             return std::string("handshake done");
         }},
        {"read, then the goodbye", [&] {
             test::ScriptedFtpServer server;
             server.silentOn("TYPE");
             FtpClient client({.host = ftp.host, .port = server.port(), .user = ftp.user, .password = ftp.password});
             std::string outcome;
             {
                 int calls = 0;
                 // The stop comes once the login waits for TYPE's reply.
                 const ScopedWaitHook hook([&] {
                     if (++calls > 1 && server.transcript().back() == "TYPE I")
                         throw Stop();
                 });
                 try {
                     client.connect();
                 } catch (const Stop&) {
                     outcome = "stopped";
                 }
             }
             server.waitUntilIdle();
             return outcome + ", " + server.transcript().back();
         }},
        {"write, then the goodbye", [&] {
             test::ScriptedFtpServer server;
             FtpClient client({.host = ftp.host, .port = server.port(), .user = ftp.user, .password = ftp.password,
                               .replyTimeout = ftp.replyTimeout});
             client.connect();
             server.stallDataConnection();
             std::string outcome;
             const auto hook = stopping();
             try {
                 client.append(folder.file("big.jpg"));
             } catch (const Stop&) {
                 outcome = "stopped";
             }
             client.disconnect();
             server.waitUntilIdle();
             return outcome + ", " + server.transcript().back();
         }},
        {"finish", [&] {
             // A peer that never closes: the finish waits its own limit, not the hook.
             test::Listener peer;
             TcpConnection connection = TcpConnection::connect("127.0.0.1", peer.port());
             const auto accepted = peer.accept();
             connection.writeAll("the last bytes");
             const auto hook = stopping();
             connection.finish(milliseconds(200));
             return std::string(connection.isOpen() ? "open" : "closed");
         }},
        {"the mail's goodbye", [&] {
             test::ScriptedSmtpServer server;
             SmtpClient client({.host = "127.0.0.1", .port = server.port(), .user = "", .password = ""});
             client.connect();
             const auto hook = stopping();
             client.disconnect();
             server.waitUntilIdle();
             return server.transcript().back();
         }},
    };
    const std::map<std::string, std::string> expected = {
        {"connect", "stopped"},
        {"TLS handshake", "stopped"},
        {"read, then the goodbye", "stopped, QUIT"},
        {"write, then the goodbye", "stopped, QUIT"},
        {"finish", "closed"},
        {"the mail's goodbye", "QUIT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), expected.at(c.wait)) << c.wait;

    if (::geteuid() == 0) {
        const int outcome = inAChild([] { return connectThroughASilentResolver(true); });
        EXPECT_TRUE(outcome == 0 || outcome == NoNamespace) << "resolve: 1 resolved, 2 the stop did not come out as thrown";
    }
}

// Regression: connecting had no limit of its own, and a host that dropped connection attempts froze
// the program for over two minutes. A listener whose queue is full drops them the same way on Linux
// (Windows refuses them instead).
TEST(FtpHostileServer, AHostThatDropsConnectionAttemptsFailsAtTheConnectLimit)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(queued.back(), reinterpret_cast<sockaddr*>(&address), length);
    }

    FtpClient client({.host = "127.0.0.1", .port = ntohs(address.sin_port), .user = "u", .password = "p",
                      .replyTimeout = std::chrono::milliseconds(300), .connectTimeout = std::chrono::milliseconds(300)});
    EXPECT_THROW(client.connect(), TimeoutError);
    for (const int fd : queued)
        ::close(fd);
    ::close(listener);
}

} // namespace
} // namespace fotozam::net
