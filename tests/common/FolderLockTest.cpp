#include "common/FolderLock.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace fotozam {
namespace {

TEST(FolderLock, OneHolderAtATimeAndTheLockEndsWithItsHolder)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/";
    std::optional<FolderLock> first(std::in_place, path);
    EXPECT_EQ(first->state(), FolderLock::State::Held);
    EXPECT_EQ(FolderLock(path).state(), FolderLock::State::HeldElsewhere);
    first.reset();
    EXPECT_EQ(FolderLock(path).state(), FolderLock::State::Held);
    EXPECT_EQ(FolderLock(folder.file("no such folder/")).state(), FolderLock::State::Unavailable);
}

// A copy that dies (a crash, a kill) leaves no lock behind: the system drops it with the process.
TEST(FolderLock, AHolderThatDiesLeavesNoLock)
{
    test::TempFolder folder;
    const std::string path = folder.path() + "/";
    int taken[2];
    int release[2];
    ASSERT_EQ(::pipe(taken), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const FolderLock lock(path);
        const char held = lock.state() == FolderLock::State::Held ? 'y' : 'n';
        char go;
        const bool told = ::write(taken[1], &held, 1) == 1 && ::read(release[0], &go, 1) == 1;
        ::_exit(told ? 0 : 1);  // no destructor runs: as a crash
    }
    char held = 0;
    ASSERT_EQ(::read(taken[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    EXPECT_EQ(FolderLock(path).state(), FolderLock::State::HeldElsewhere);
    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(FolderLock(path).state(), FolderLock::State::Held);
    for (const int fd : {taken[0], taken[1], release[0], release[1]})
        ::close(fd);
}

} // namespace
} // namespace fotozam
