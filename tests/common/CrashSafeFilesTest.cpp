#include "common/AtomicFile.h"
#include "order/SettingsFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include <dlfcn.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// A pause the tests put between a temporary file's creation and whatever its writer does next, to
// widen the moment in which another writer's clean-up finds it.
std::atomic<int> pauseAfterCreatingMicroseconds{0};

extern "C" int mkostemp(char* name, int flags)
{
    using Create = int (*)(char*, int);
    static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "mkostemp"));
    const int fd = create(name, flags);
    if (const int pause = pauseAfterCreatingMicroseconds.load())
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
    return fd;
}

namespace fotozam {
namespace {

// Kills a process that rewrites a file for ever, at random moments, and checks after every kill
// that the file holds one of the two contents the writer alternates, never a mixture or nothing.
template <typename WriteA, typename WriteB>
void killWriterAtRandom(const std::string& path, WriteA writeA, WriteB writeB)
{
    writeB();
    const std::string contentB = test::readFile(path);
    writeA();
    const std::string contentA = test::readFile(path);
    ASSERT_NE(contentA, contentB);

    std::mt19937 random(20261209);
    std::uniform_int_distribution<int> microseconds(0, 15000);
    for (int round = 0; round < 40; ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            for (bool told = false;; told = true) {
                writeB();
                writeA();
                // The kill is timed from here, so that it lands among the writes, not before them.
                if (!told && ::write(started[1], "w", 1) != 1)
                    ::_exit(1);
            }
        }
        char byte;
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::close(started[0]);
        ::close(started[1]);
        ::usleep(static_cast<useconds_t>(microseconds(random)));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        const std::string content = test::readFile(path);
        ASSERT_TRUE(content == contentA || content == contentB) << "round " << round << ": " << content.size() << " bytes";
    }
    writeA();
    const auto beside = std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()), {});
    EXPECT_EQ(beside, 1) << "the next write removes what killed writers left";
}

TEST(CrashSafeFiles, AKilledCloseLeavesTheOldOrTheNewCustomerData)
{
    test::TempFolder folder;
    const std::string path = folder.file("Ust.ini");
    order::CustomerData ola{"Ola", "Nowak", "ul. Długa 1\n00-001 Warszawa", "ola@example.pl", "600", "Poczta", "30x45", "Matowy"};
    order::CustomerData jan{"Jan", "Kowalski", std::string(1500, 'a'), "jan@example.pl", "700", "Osobisty", "8,9x12,7",
                                "Błyszczący"};
    killWriterAtRandom(path, [&] { order::writeCustomerData(path, ola); },
                       [&] { order::writeCustomerData(path, jan); });
}

// Regression: the clean-up took any unlocked "<target>.XXXXXX" for a killed writer's temporary file,
// and a customer's "Ust.ini.kopia1" beside the program disappeared at the next write; a description
// copy's temporary file, its name new with every order, was never removed.
TEST(CrashSafeFiles, OnlyTheProgramsOwnUnlockedTemporaryFilesAreRemoved)
{
    test::TempFolder folder;
    const std::string customers[] = {"Ust.ini.backup", "Ust.ini.kopia1", ".setcen.txt.backup", "Ust.ini.ABC123",
                                     ".Ust.ini.fotozam-tmp-", "fotozam-tmp-abcdef"};
    for (const std::string& name : customers)
        test::writeFile(folder.file(name), "the customer's");
    const std::string stale = folder.file(".2026_12_09_09_05_07.txt.fotozam-tmp-Ab12Cd");
    const std::string held = folder.file(".Ust.ini.fotozam-tmp-ZZ9ZZ9");
    test::writeFile(stale, "left by a killed writer");
    test::writeFile(held, "being written");
    const int writer = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    ASSERT_TRUE(replaceFileAtomically(folder.file("Ust.ini"), "[Dane]\r\n"));
    for (const std::string& name : customers)
        EXPECT_EQ(test::readFile(folder.file(name)), "the customer's") << name;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(held)) << "a living writer's";
    ::close(writer);
}

// Regression: a writer's clean-up removed another writer's temporary file in the moment between its
// creation and its lock, and that writer failed ("Cannot write file").
TEST(CrashSafeFiles, WritersInOneFolderNeverRemoveEachOthersFiles)
{
    test::TempFolder folder;
    pauseAfterCreatingMicroseconds = 2000;
    constexpr int kProcesses = 3;
    constexpr int kThreads = 3;
    constexpr int kWrites = 25;
    // Each thread replaces files of its own, so every clean-up meets the others' temporaries.
    const auto writeAll = [&](int process) {
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreads; ++thread)
            threads.emplace_back([&, thread] {
                for (int write = 0; write < kWrites; ++write) {
                    const std::string name = std::to_string(process) + "-" + std::to_string(thread) + "-" + std::to_string(write % 3);
                    if (!replaceFileAtomically(folder.file(name + ".jpg"), std::string(5000, 'x')))
                        ++failed;
                }
            });
        for (auto& thread : threads)
            thread.join();
        return failed.load();
    };
    std::vector<pid_t> children;
    for (int process = 1; process < kProcesses; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(std::min(writeAll(process), 100));
        children.push_back(child);
    }
    int failed = writeAll(0);
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        failed += WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    }
    pauseAfterCreatingMicroseconds = 0;
    EXPECT_EQ(failed, 0);
    const auto beside = std::distance(std::filesystem::directory_iterator(folder.path()), {});
    EXPECT_EQ(beside, kProcesses * kThreads * 3) << "no temporary file left";
}

// Regression: Ust.ini and the temporary files beside it were readable by every user of the machine.
TEST(CrashSafeFiles, NewFilesAreReadableByTheirOwnerOnly)
{
    test::TempFolder folder;
    const std::string path = folder.file("Ust.ini");
    order::writeCustomerData(path, {"Ola", "Nowak", "ul. Długa 1", "ola@example.pl", "600", "Poczta", "30x45", "Matowy"});
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(CrashSafeFiles, AKilledPriceListReplacementLeavesTheOldOrTheNewList)
{
    test::TempFolder folder;
    const std::string path = folder.file(".setcen.txt");
    const std::string before = "[Cena]\r\n" + std::string(200000, 'x') + "\r\n";
    const std::string after = "[Cena]\r\n10,2x15,2=0,45\r\n";
    killWriterAtRandom(path, [&] { (void)replaceFileAtomically(path, before); },
                       [&] { (void)replaceFileAtomically(path, after); });
}

} // namespace
} // namespace fotozam
