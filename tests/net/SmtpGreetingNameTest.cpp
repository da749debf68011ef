#include "net/SmtpClient.h"

#include "net/NetError.h"
#include "support/ScriptedSmtpServer.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

// Linux only: the test gives itself a host name in a UTS namespace of its own.
namespace fotozam::net {
namespace {

// Connects with no name of the client's own, in a UTS namespace whose host name is hostName; the
// child's exit code: 0 connected, 1 failed, 2 no namespace.
int connectAs(const char* hostName, int port)
{
    if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(hostName, std::strlen(hostName)) != 0)
        return 2;
    try {
        SmtpClient client({.host = "127.0.0.1", .port = port, .user = "", .password = ""});
        client.connect();
        client.disconnect();
        return 0;
    } catch (const NetError&) {
        return 1;
    }
}

TEST(SmtpGreetingName, TheClientGreetsWithItsHostsNameElseItsAddress)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a host name of the test's own needs root (a UTS namespace)";
    const std::pair<const char*, const char*> cases[] = {
        {"komputer.dom.example", "EHLO komputer.dom.example"},
        {"vm", "EHLO [127.0.0.1]"},
    };
    for (const auto& [hostName, greeting] : cases) {
        test::ScriptedSmtpServer server;
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(connectAs(hostName, server.port()));
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "this machine gives the test no UTS namespace";
        EXPECT_EQ(WEXITSTATUS(status), 0) << hostName;
        server.waitUntilIdle();
        EXPECT_EQ(server.transcript().front(), greeting);
    }
}

} // namespace
} // namespace fotozam::net
