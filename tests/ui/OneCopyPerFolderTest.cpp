#include "ui/OneCopyPerFolder.h"

#include "support/TempFolder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace fotozam::ui {
namespace {

// Regression: a second copy started on a folder while the first sent its order sent the order a
// second time. Now the second finds the folder owned and hands its files to the first.
TEST(OneCopyPerFolder, ASecondStartOnAFolderHandsItsFilesToTheOwner)
{
    test::TempFolder folder;
    OneCopyPerFolder owner(folder.path() + "/");
    ASSERT_FALSE(owner.ownedElsewhere());
    std::vector<QStringList> heard;
    owner.onAnotherStart([&](const QStringList& files) { heard.push_back(files); });

    const OneCopyPerFolder second(folder.path() + "/");
    ASSERT_TRUE(second.ownedElsewhere());
    // A second start is another process: its hand-over runs beside the owner's event loop, as a write
    // to a Windows pipe waits until the owner reads it.
    const auto handOver = [&second](const QStringList& files) {
        auto handed = std::async(std::launch::async, [&second, files] { return second.handOver(files); });
        EXPECT_TRUE(QTest::qWaitFor([&handed] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return handed.get();
    };
    EXPECT_TRUE(handOver({"/home/ola/łąka.jpg", "/home/ola/Wakacje"}));
    QTRY_COMPARE(heard.size(), 1u);
    EXPECT_EQ(heard.front(), (QStringList{"/home/ola/łąka.jpg", "/home/ola/Wakacje"}));

    handOver({});
    QTRY_COMPARE(heard.size(), 2u);
    EXPECT_EQ(heard.back(), QStringList{}) << "a start without files only brings the owner forward";

    test::TempFolder another;
    EXPECT_FALSE(OneCopyPerFolder(another.path() + "/").ownedElsewhere()) << "each folder has its own owner";
}

} // namespace
} // namespace fotozam::ui
