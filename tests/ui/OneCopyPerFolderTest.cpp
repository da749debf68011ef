#include "ui/OneCopyPerFolder.h"

#include "support/TempFolder.h"

#include <QTest>

#include <gtest/gtest.h>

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
    EXPECT_TRUE(second.handOver({"/home/ola/łąka.jpg", "/home/ola/Wakacje"}));
    QTRY_COMPARE(heard.size(), 1u);
    EXPECT_EQ(heard.front(), (QStringList{"/home/ola/łąka.jpg", "/home/ola/Wakacje"}));

    second.handOver({});
    QTRY_COMPARE(heard.size(), 2u);
    EXPECT_EQ(heard.back(), QStringList{}) << "a start without files only brings the owner forward";

    test::TempFolder another;
    EXPECT_FALSE(OneCopyPerFolder(another.path() + "/").ownedElsewhere()) << "each folder has its own owner";
}

} // namespace
} // namespace fotozam::ui
