#include "common/FolderLock.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

#include <dlfcn.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// As a network share without locks answers: every flock fails with ENOLCK.
std::atomic<bool> locksMissing{false};

extern "C" int flock(int fd, int operation)
{
    using Lock = int (*)(int, int);
    static const auto lock = reinterpret_cast<Lock>(::dlsym(RTLD_NEXT, "flock"));
    if (locksMissing) {
        errno = ENOLCK;
        return -1;
    }
    return lock(fd, operation);
}

namespace fotozam {
namespace {

constexpr uid_t kCustomer = 65534;

// A copy of the program in another process, run as an ordinary user: it takes the lock, says what it
// got, and holds it until told to end (or is killed).
class CopyAsCustomer {
public:
    explicit CopyAsCustomer(const std::string& folder)
    {
        int said[2];
        EXPECT_EQ(::pipe(said), 0);
        EXPECT_EQ(::pipe(end_), 0);
        process_ = ::fork();
        if (process_ == 0) {
            if (::setgid(kCustomer) != 0 || ::setuid(kCustomer) != 0)
                ::_exit(2);
            const FolderLock lock(folder);
            // A program's memory changes as it runs: nothing of the claim may depend on it.
            std::vector<char> working(64 << 20, 1);
            const char state = static_cast<char>('0' + static_cast<int>(lock.state()) + (working.back() - 1));
            char end = 0;
            const bool told = ::write(said[1], &state, 1) == 1 && ::read(end_[0], &end, 1) == 1;
            ::_exit(told ? 0 : 1);
        }
        char state = 0;
        EXPECT_EQ(::read(said[0], &state, 1), 1);
        state_ = static_cast<FolderLock::State>(state - '0');
        ::close(said[0]);
        ::close(said[1]);
    }
    ~CopyAsCustomer() { end(); }

    FolderLock::State state() const { return state_; }

    void end()
    {
        if (process_ <= 0)
            return;
        (void)!::write(end_[1], "e", 1);
        ::waitpid(process_, nullptr, 0);
        ::close(end_[0]);
        ::close(end_[1]);
        process_ = -1;
    }

    void kill()
    {
        ::kill(process_, SIGKILL);
        end();
    }

private:
    pid_t process_ = -1;
    int end_[2] = {-1, -1};
    FolderLock::State state_ = FolderLock::State::Unavailable;
};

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

// Regression: a lock file that could not be opened for writing or locked switched the lock off without
// a word; a second start opened its own form on the folder, and one order went twice.
TEST(FolderLock, ALockFileThatCannotBeLockedStillKeepsOneCopy)
{
    ASSERT_EQ(::geteuid(), 0u) << "the lock file's owners are made by root";
    using Prepare = void (*)(const std::string& lockFile);
    const struct {
        const char* state;
        Prepare prepare;
    } cases[] = {
        {"read-only", [](const std::string& file) {
             test::writeFile(file, "");
             ASSERT_EQ(::chown(file.c_str(), kCustomer, kCustomer), 0);
             ::chmod(file.c_str(), 0400);
         }},
        {"root's", [](const std::string& file) {
             test::writeFile(file, "");
             ::chmod(file.c_str(), 0600);
         }},
        {"a symbolic link", [](const std::string& file) { std::filesystem::create_symlink("/etc/hostname", file); }},
        {"a directory", [](const std::string& file) { std::filesystem::create_directory(file); }},
        {"on a file system without locks", [](const std::string&) { locksMissing = true; }},
    };
    for (const auto& lockFile : cases) {
        SCOPED_TRACE(lockFile.state);
        test::TempFolder folder;
        ASSERT_EQ(::chown(folder.path().c_str(), kCustomer, kCustomer), 0);
        const std::string path = folder.path() + "/";
        lockFile.prepare(path + FolderLock::kFileName);

        std::optional<CopyAsCustomer> first(std::in_place, path);
        EXPECT_EQ(first->state(), FolderLock::State::Held);
        EXPECT_EQ(CopyAsCustomer(path).state(), FolderLock::State::HeldElsewhere);
        first->end();
        EXPECT_EQ(CopyAsCustomer(path).state(), FolderLock::State::Held) << "the lock ends with its holder";

        first.emplace(path);
        first->kill();
        EXPECT_EQ(CopyAsCustomer(path).state(), FolderLock::State::Held) << "a killed holder leaves no lock";
        locksMissing = false;
    }
}

} // namespace
} // namespace fotozam
