#include "ui/PhotoPreviews.h"

#include "support/TempFolder.h"
#include "support/TestImages.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fotozam::ui {
namespace {

using test::twoColourImage;
using test::writeImage;

class PhotoPreviewsTest : public ::testing::Test {
protected:
    // The thumbnail of path, once made.
    QImage thumbnailOf(const std::string& path)
    {
        const QByteArray* made = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (made = previews.thumbnail(path)) != nullptr; }, 10000)) << path;
        return made ? QImage::fromData(*made) : QImage();
    }

    test::TempFolder folder;
    PhotoPreviews previews;
};

TEST_F(PhotoPreviewsTest, ReadsEveryFormatOfTheFileDialog)
{
    for (const char* format : {"jpg", "jpeg", "gif", "bmp", "tif", "tiff"}) {
        const std::string path = folder.file(std::string("photo.") + format);
        ASSERT_TRUE(writeImage(path, twoColourImage(300, 200), format)) << format;
        const QImage thumbnail = thumbnailOf(path);
        const PhotoHeader* header = previews.header(path);
        ASSERT_TRUE(header) << format;
        EXPECT_TRUE(header->readable) << format;
        EXPECT_EQ(header->size, QSize(300, 200)) << format;
        struct stat status {};
        ::stat(path.c_str(), &status);
        EXPECT_EQ(header->fileBytes, status.st_size) << format;
        EXPECT_EQ(thumbnail.size(), QSize(256, 170)) << format;
        EXPECT_GT(QColor(thumbnail.pixel(20, 85)).red(), 200) << format;
        EXPECT_GT(QColor(thumbnail.pixel(236, 85)).blue(), 200) << format;
    }
}

TEST_F(PhotoPreviewsTest, TurnsAsTheExifOrientationSaysAndKeepsSmallPhotosSmall)
{
    const std::string turned = folder.file("turned.jpg"), small = folder.file("small.jpg");
    ASSERT_TRUE(writeImage(turned, twoColourImage(400, 200), "jpg", 6));  // to be turned clockwise
    ASSERT_TRUE(writeImage(small, twoColourImage(120, 80), "jpg"));

    const QImage thumbnail = thumbnailOf(turned);
    EXPECT_EQ(previews.header(turned)->size, QSize(200, 400));
    ASSERT_EQ(thumbnail.size(), QSize(128, 256));
    EXPECT_GT(QColor(thumbnail.pixel(64, 20)).red(), 200) << "the left half comes on top";
    EXPECT_GT(QColor(thumbnail.pixel(64, 236)).blue(), 200);

    EXPECT_EQ(thumbnailOf(small).size(), QSize(120, 80));
}

TEST_F(PhotoPreviewsTest, WhatIsNoImageIsUnreadable)
{
    const std::string text = folder.file("notatki.jpg"), missing = folder.file("brak.jpg"), pipe = folder.file("rura.jpg");
    test::writeFile(text, "JPEG, but only in name");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {text, missing, pipe}) {
        EXPECT_TRUE(thumbnailOf(path).isNull()) << path;
        ASSERT_TRUE(previews.header(path)) << path;
        EXPECT_FALSE(previews.header(path)->readable) << path;
    }
}

TEST_F(PhotoPreviewsTest, HeadersAreReadWithoutThumbnailsAndToldOnce)
{
    const std::string path = folder.file("a.jpg");
    ASSERT_TRUE(writeImage(path, twoColourImage(600, 400), "jpg"));
    QSignalSpy read(&previews, &PhotoPreviews::photoRead);
    EXPECT_EQ(previews.header(path), nullptr);
    EXPECT_EQ(previews.header(path), nullptr) << "asked again while it is read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return previews.header(path) != nullptr; }, 10000));
    EXPECT_EQ(previews.header(path)->size, QSize(600, 400));

    // A second reading of a.jpg would have been started before b.jpg's and told by the time it is.
    const std::string later = folder.file("b.jpg");
    ASSERT_TRUE(writeImage(later, twoColourImage(60, 40), "jpg"));
    EXPECT_EQ(previews.header(later), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return previews.header(later) != nullptr; }, 10000));
    EXPECT_EQ(read.count(), 2) << "once for each photo";
}

} // namespace
} // namespace fotozam::ui
