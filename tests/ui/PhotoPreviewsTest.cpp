/*
 * Checks the photo previewer, which reads photo headers and makes thumbnails in the background.
 * `header` and `thumbnail` return null until their work is done, so the tests poll them with
 * `QTest::qWaitFor` while the event loop turns. The fixture gives each test an empty photo folder
 * and an empty desktop cache. The thumbnail folder lies under that cache's thumbnails/large, and
 * the previewer both reads it as a cache and writes new thumbnails into it. Results are checked by
 * size and by colour. The test images are red on their left half and blue on their right, so a
 * pixel sampled near each end shows how the picture was turned.
 */
#include "ui/PhotoPreviews.h"

#include "support/PhoneImages.h"
#include "support/SpecialFiles.h"
#include "support/TempFolder.h"
#include "support/TestImages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fotozam::ui {
namespace {

using test::twoColourImage;
using test::writeImage;

class PhotoPreviewsTest : public ::testing::Test {
protected:
    // The thumbnail of path, once made.
    QImage thumbnailOf(const std::string& path)
    {
        // Stays null if the wait times out, so the caller gets a null image and the failed
        // expectation names the path.
        const QByteArray* made = nullptr;
        // An unreadable file must still yield a non-null entry here, otherwise this wait fails.
        // Its bytes then decode to a null image.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (made = previews.thumbnail(path)) != nullptr; }, 10000)) << path;
        return made ? QImage::fromData(*made) : QImage();
    }

    test::TempFolder folder;
    test::TempFolder desktopCache;
    const QString thumbnailFolder = QString::fromStdString(desktopCache.path()) + "/thumbnails/large";
    // Must be declared after `thumbnailFolder`, because members are built in declaration order and
    // the previewer is given that folder.
    PhotoPreviews previews{thumbnailFolder};
};

TEST_F(PhotoPreviewsTest, ReadsEveryFormatOfTheFileDialog)
{
    // Both spellings of JPEG and TIFF are listed, since each extension is tried on its own.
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
        // The header's byte count must match the size the file system reports.
        EXPECT_EQ(header->fileBytes, status.st_size) << format;
        // The longer side is scaled to 256 and the other keeps the ratio: 300x200 becomes 256 by
        // 200*256/300 = 170.67, cut to 170.
        EXPECT_EQ(thumbnail.size(), QSize(256, 170)) << format;
        EXPECT_GT(QColor(thumbnail.pixel(20, 85)).red(), 200) << format;
        EXPECT_GT(QColor(thumbnail.pixel(236, 85)).blue(), 200) << format;
    }
}

TEST_F(PhotoPreviewsTest, TurnsAsTheExifOrientationSaysAndKeepsSmallPhotosSmall)
{
    const std::string turned = folder.file("turned.jpg"), small = folder.file("small.jpg");
    // EXIF orientation 6 means the stored 400x200 picture is shown turned a quarter clockwise, so
    // its left edge becomes the top.
    ASSERT_TRUE(writeImage(turned, twoColourImage(400, 200), "jpg", 6));  // to be turned clockwise
    ASSERT_TRUE(writeImage(small, twoColourImage(120, 80), "jpg"));

    const QImage thumbnail = thumbnailOf(turned);
    // The header reports the upright size, not the stored one.
    EXPECT_EQ(previews.header(turned)->size, QSize(200, 400));
    // Once upright the photo is 200x400, so the 400 side scales to 256 and the other to 128.
    ASSERT_EQ(thumbnail.size(), QSize(128, 256));
    EXPECT_GT(QColor(thumbnail.pixel(64, 20)).red(), 200) << "the left half comes on top";
    EXPECT_GT(QColor(thumbnail.pixel(64, 236)).blue(), 200);

    // A 120x80 photo is under 256 on both sides and is not enlarged.
    EXPECT_EQ(thumbnailOf(small).size(), QSize(120, 80));
}

// Phone photos are previewed as they will be printed: turned by their HEIF boxes or their EXIF.
TEST_F(PhotoPreviewsTest, ReadsThePhoneFormatsUprightAsTheyAreSent)
{
    // A 400x200 RGB buffer, near-red where x < 200 and near-blue beyond, three bytes per pixel in
    // row order.
    test::Pixels pixels{400, 200, {}};
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            pixels.rgb.insert(pixels.rgb.end(), {std::uint8_t(x < 200 ? 230 : 10), 10, std::uint8_t(x < 200 ? 10 : 230)});
    // The EXIF and HEIF orientations both say 6. The expected single quarter turn shows the two
    // are not applied on top of each other.
    test::Extras turned;
    turned.exif = test::exifBlock(6);
    turned.heifOrientation = 6;
    const std::pair<std::string, std::string> files[] = {
        {"a.heic", test::heicFile(pixels, turned)}, {"b.png", test::pngFile(pixels, turned)}, {"c.webp", test::webpFile(pixels, turned)}};
    for (const auto& [name, bytes] : files) {
        const std::string path = folder.file(name);
        test::writeFile(path, bytes);
        const QImage thumbnail = thumbnailOf(path);
        ASSERT_TRUE(previews.header(path)) << name;
        EXPECT_TRUE(previews.header(path)->readable) << name;
        EXPECT_EQ(previews.header(path)->size, QSize(200, 400)) << name;
        ASSERT_EQ(thumbnail.size(), QSize(128, 256)) << name;
        EXPECT_GT(QColor(thumbnail.pixel(64, 20)).red(), 200) << name << ": the left half comes on top";
        EXPECT_GT(QColor(thumbnail.pixel(64, 236)).blue(), 200) << name;
    }
}

// The desktop's cache entry of a photo, as a file manager names it.
QString cacheEntry(const QString& folder, const std::string& path)
{
    // The cache file's name is the hex MD5 of the photo's percent-encoded file URI, with .png
    // added.
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded();
    return folder + "/" + QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

TEST_F(PhotoPreviewsTest, AThumbnailMadeHereGoesToTheDesktopCacheForOthers)
{
    // A non-ASCII letter and a space make the URI differ from the plain path, which tests the
    // encoding in the cache entry's name and in Thumb::URI.
    const std::string path = folder.file("ząb lato.jpg");
    ASSERT_TRUE(writeImage(path, twoColourImage(300, 200), "jpg"));
    thumbnailOf(path);

    const QString entry = cacheEntry(thumbnailFolder, path);
    const QImage cached(entry);
    // Thumb::URI is percent-encoded with '/' left as it is.
    EXPECT_EQ(cached.text("Thumb::URI"), "file://" + QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(path), "/")));
    struct stat status {};
    ::stat(path.c_str(), &status);
    // Thumb::MTime holds the photo's change time in whole seconds.
    EXPECT_EQ(cached.text("Thumb::MTime"), QString::number(status.st_mtime));
    EXPECT_EQ(cached.size(), QSize(256, 170));
    struct stat entryStatus {};
    ASSERT_EQ(::stat(entry.toLocal8Bit().constData(), &entryStatus), 0);
    EXPECT_EQ(entryStatus.st_mode & 0777, 0600u);
    ::stat(thumbnailFolder.toLocal8Bit().constData(), &entryStatus);
    EXPECT_EQ(entryStatus.st_mode & 0777, 0700u);
}

// A file manager's thumbnail of the photo (green here, so its use shows) stands in for the photo
// while it names the photo and the photo's time of change.
TEST_F(PhotoPreviewsTest, AValidDesktopThumbnailIsReadInsteadOfThePhoto)
{
    const std::string path = folder.file("IMG_0001.jpg");
    ASSERT_TRUE(writeImage(path, twoColourImage(300, 200), "jpg"));
    struct stat status {};
    ::stat(path.c_str(), &status);
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded());
    // Each case writes a green entry with a given URI and time. Only a matching URI and an exact
    // time should be used.
    const struct {
        const char* what;
        QString uri;
        qlonglong modified;
        bool used;
    } cases[] = {
        {"valid", uri, status.st_mtime, true},
        {"the photo changed since", uri, status.st_mtime - 1, false},
        {"another photo's", uri + "x", status.st_mtime, false},
    };
    // The folder is created here because nothing may have written to it yet, and saving into it
    // needs it to exist.
    QDir().mkpath(thumbnailFolder);
    for (const auto& c : cases) {
        QImage green(64, 48, QImage::Format_RGB32);
        green.fill(Qt::green);
        green.setText("Thumb::URI", c.uri);
        green.setText("Thumb::MTime", QString::number(c.modified));
        ASSERT_TRUE(green.save(cacheEntry(thumbnailFolder, path), "png"));

        // A new previewer for each case, so nothing read for an earlier case is reused from
        // memory.
        PhotoPreviews fresh{thumbnailFolder};
        const QByteArray* made = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (made = fresh.thumbnail(path)) != nullptr; }, 10000)) << c.what;
        const QImage thumbnail = QImage::fromData(*made);
        EXPECT_EQ(QColor(thumbnail.pixel(5, 5)).green() > 200 && QColor(thumbnail.pixel(5, 5)).red() < 100, c.used) << c.what;
        // Even when the cached thumbnail is used, the size still comes from reading the photo.
        EXPECT_EQ(fresh.header(path)->size, QSize(300, 200)) << c.what << ": the header is the photo's own";
        if (!c.used) {
            // An entry that is not used is overwritten with a thumbnail carrying the photo's real
            // time.
            EXPECT_EQ(QImage(cacheEntry(thumbnailFolder, path)).text("Thumb::MTime"), QString::number(status.st_mtime))
                << c.what << ": the stale entry is made anew";
        }
    }
}

TEST_F(PhotoPreviewsTest, WhatIsNoImageIsUnreadable)
{
    // A text file named as JPEG, a file that does not exist, and a named pipe, which is tried only
    // where one can be made.
    const std::string text = folder.file("notatki.jpg"), missing = folder.file("brak.jpg"), pipe = folder.file("rura.jpg");
    test::writeFile(text, "JPEG, but only in name");
    std::vector<std::string> unreadable = {text, missing};
    if (test::makeNamedPipe(pipe))
        unreadable.push_back(pipe);
    for (const std::string& path : unreadable) {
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
    // The first request starts the reading and returns null at once.
    EXPECT_EQ(previews.header(path), nullptr);
    EXPECT_EQ(previews.header(path), nullptr) << "asked again while it is read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return previews.header(path) != nullptr; }, 10000));
    EXPECT_EQ(previews.header(path)->size, QSize(600, 400));

    // A second reading of a.jpg would have been started before b.jpg's and told by the time it is.
    const std::string later = folder.file("b.jpg");
    ASSERT_TRUE(writeImage(later, twoColourImage(60, 40), "jpg"));
    EXPECT_EQ(previews.header(later), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return previews.header(later) != nullptr; }, 10000));
    // Asking three times for a.jpg and once for b.jpg must give exactly one signal per photo.
    EXPECT_EQ(read.count(), 2) << "once for each photo";
}

} // namespace
} // namespace fotozam::ui
