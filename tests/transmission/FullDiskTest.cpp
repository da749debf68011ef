/*
 * Checks that running out of disk while a phone photo's copy is prepared makes the failure name
 * the full disk and its folder. A forked child gets a mount namespace of its own, mounts a 16 KiB
 * tmpfs over the program folder and sends the order there. It pipes the first failure and the last
 * detail to the parent and exits 0 only when the order failed and that write was whole. The parent
 * then checks the exit code and the text.
 */
#include "transmission/UploadSequence.h"

#include "order/PhotoList.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/PhoneImages.h"
#include "support/RecordingProgress.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fotozam::transmission {
namespace {

// Regression: a full disk said only "Cannot write file …" when a phone photo's copy was made. The
// customer's folder is a small file system of its own, in a mount namespace of a child process.
TEST(FullDisk, ACopyThatDoesNotFitSaysTheDiskIsFullAndWhere)
{
    test::TempFolder photos;
    test::TempFolder program;
    test::writeFile(photos.file("IMG_0001.png"), test::pngFile(test::photoPattern(1200, 900)));
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Making the root recursively private keeps the tmpfs out of the parent's namespace. Any
        // setup failure exits with 2.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", program.path().c_str(), "tmpfs", 0, "size=16k") != 0)
            ::_exit(2);
        order::PhotoList list;
        list.append();
        list.setPlik(photos.file("IMG_0001.png"));
        list.setNazwa("IMG_0001.png");
        list.setIlosc(1);
        list.post();
        test::RecordingProgress progress;
        const bool sent = SendOrder(test::exampleOrder(9, 9, program.path() + "/"), list,
                                    test::FixedClock({2026, 12, 9, 9, 5, 7, 0}), Regional::polish(), progress);
        const std::string said = progress.failures().empty() ? std::string() : progress.failures()[0] + "\n" + progress.details.back();
        // Leaving through _exit skips the child's destructors, so its copies of the temporary
        // folders are not removed from under the parent.
        const bool written = ::write(told[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(!sent && written ? 0 : 1);
    }
    ::close(told[1]);
    std::string said;
    char buffer[4096];
    // End of file comes only once every write end is closed, hence the parent's own close just
    // before this loop.
    for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(told[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 2 means the child could not mount, not that the order misbehaved.
    ASSERT_NE(WEXITSTATUS(status), 2) << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_EQ(said.rfind("Nie udało się przygotować zdjęcia do wysłania.\n", 0), 0u) << said;
    EXPECT_NE(said.find("Brak miejsca na dysku: " + program.path() + "/"), std::string::npos) << said;
}

} // namespace
} // namespace fotozam::transmission
