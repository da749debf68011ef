#include "ui/OneCopyPerFolder.h"

#include "support/TempFolder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fotozam::ui {
namespace {

constexpr uid_t kAnotherUser = 65534;

// Another user's process listening on a local socket at path; it counts the bytes anyone sends it.
class AnotherUsersListener {
public:
    explicit AnotherUsersListener(const std::string& path)
    {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(told_), 0);
        child_ = ::fork();
        if (child_ == 0) {
            if (::setgid(kAnotherUser) != 0 || ::setuid(kAnotherUser) != 0)
                ::_exit(2);
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0)
                ::_exit(3);
            (void)!::write(ready[1], "r", 1);
            long received = 0;
            for (;;) {
                const int start = ::accept(listener, nullptr, nullptr);
                char buffer[4096];
                for (pollfd waiting{start, POLLIN, 0}; ::poll(&waiting, 1, 3000) > 0;) {
                    const auto n = ::read(start, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    received += n;
                }
                ::close(start);
                (void)!::write(told_[1], &received, sizeof received);
            }
        }
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the listener runs as another user";
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~AnotherUsersListener()
    {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        ::close(told_[0]);
        ::close(told_[1]);
    }

    // The bytes received by the time its last connection ended, or -1 when nobody connected.
    long received()
    {
        for (pollfd waiting{told_[0], POLLIN, 0}; ::poll(&waiting, 1, 0) > 0;)
            (void)!::read(told_[0], &received_, sizeof received_);
        return received_;
    }

private:
    long received_ = -1;
    pid_t child_ = -1;
    int told_[2] = {-1, -1};
};

bool handOverBeside(const OneCopyPerFolder& start, const QStringList& files)
{
    auto handed = std::async(std::launch::async, [&start, files] { return start.handOver(files); });
    EXPECT_TRUE(QTest::qWaitFor([&handed] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return handed.get();
}

// Regression: the hand-over socket stood in the shared temporary folder under a name anyone could
// compute; another user who made it first received the customer's photo paths from a second start,
// and the customer's own copy never came forward.
TEST(HandOverOwner, PathsGoOnlyToTheOwnersOwnCopy)
{
    ASSERT_EQ(::geteuid(), 0u) << "the other user is made by a child that drops root's rights";
    // The channel in the temporary folder, where the other user's sockets are made and moved from.
    ::unsetenv("XDG_RUNTIME_DIR");
    test::TempFolder folder;
    test::TempFolder anotherUsers;
    std::filesystem::permissions(anotherUsers.path(), std::filesystem::perms::all);
    const QString channel = OneCopyPerFolder(folder.path() + "/").channel();
    ASSERT_FALSE(channel.isEmpty());
    const std::filesystem::path place = channel.toStdString();

    AnotherUsersListener first(anotherUsers.file("first"));
    std::filesystem::rename(anotherUsers.file("first"), place);
    OneCopyPerFolder owner(folder.path() + "/");
    std::vector<QStringList> heard;
    owner.onAnotherStart([&](const QStringList& files) { heard.push_back(files); });
    const OneCopyPerFolder second(folder.path() + "/");
    ASSERT_TRUE(second.ownedElsewhere());
    EXPECT_TRUE(handOverBeside(second, {"/home/ola/wakacje-prywatne.jpg"}));
    QTRY_COMPARE(heard.size(), 1u);
    EXPECT_EQ(first.received(), -1) << "a listener standing under the name before the owner started";

    // Another user's listener put in the owner's place while it runs (root can).
    AnotherUsersListener later(anotherUsers.file("later"));
    std::filesystem::rename(anotherUsers.file("later"), place);
    EXPECT_FALSE(handOverBeside(second, {"/home/ola/wakacje-prywatne.jpg"}));
    QTRY_VERIFY(later.received() != -1);
    EXPECT_EQ(later.received(), 0) << "connected, told nothing";
}

} // namespace
} // namespace fotozam::ui
