#include "order/PaperFit.h"
#include "order/PhotoConversion.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/LocalLab.h"
#include "support/PhoneImages.h"
#include "support/RecordingProgress.h"
#include "transmission/UploadSequence.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::transmission {
namespace {

// Phone photos sent to the local laboratory arrive as JPEGs of their full size that show what the
// originals show, and the description names them as they arrived.
TEST(PhonePhotosRealServer, EachArrivesAsAJpegOfTheFullSizeWithTheOriginalsPixels)
{
    test::LocalLab lab;
    test::TempFolder local;
    const test::Pixels pattern = test::photoPattern(1200, 900);
    const std::pair<std::string, std::string> files[] = {{"IMG_0001.HEIC", test::heicFile(pattern)},
                                                         {"zrzut.png", test::pngFile(pattern)},
                                                         {"naklejka.webp", test::webpFile(pattern)}};
    order::PhotoList photos;
    for (const auto& [name, bytes] : files) {
        test::writeFile(local.file(name), bytes);
        photos.append();
        photos.setPlik(local.file(name));
        photos.setNazwa(name);
        photos.setIlosc(2);
        photos.post();
    }
    const test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    test::RecordingProgress progress;
    EXPECT_TRUE(SendOrder(test::exampleOrder(lab.ftpPort(), lab.smtpPort(), local.path() + "/"), photos, clock,
                          Regional::polish(), progress));
    ASSERT_EQ(progress.failures(), std::vector<std::string>{});

    const std::string orderDirectory = lab.ftpRoot() + "/2026_12_09_09_05_07_Jan_Kowalski/";
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const test::DecodedJpeg arrived = test::readJpeg(test::readFile(orderDirectory + order::sentName(name, local.file(name))));
        EXPECT_EQ(arrived.pixels.width, 1200);
        EXPECT_EQ(arrived.pixels.height, 900);
        const double psnr = test::psnr(arrived.pixels.rgb, order::decodePhoto(local.file(name)).rgb);
        EXPECT_GE(psnr, 40);
        RecordProperty(name + "-psnr-dB", std::to_string(psnr));
    }
    const std::string description = test::readFile(orderDirectory + "Opis.Txt");
    EXPECT_EQ(description.substr(description.find("Sztuk")),
              "Sztuk:    2 Plik: IMG_0001.jpg\r\nSztuk:    2 Plik: zrzut.jpg\r\nSztuk:    2 Plik: naklejka.jpg\r\n");
    EXPECT_TRUE(std::filesystem::exists(lab.mailFolder() + "/0001.eml"));
}

// On 10x15 paper, to the local laboratory: a 4:3 camera JPEG filled (its pixels the original's at the
// block-aligned corner, to the bit), a portrait HEIC whole on white, a JPEG in a frame of its own
// (exactly the region set). Each arrives in the paper's shape.
TEST(PhonePhotosRealServer, PhotosFittedToThePaperArriveInItsShapeWithTheOriginalsPixels)
{
    test::LocalLab lab;
    test::TempFolder local;
    const std::string camera = test::jpegFile(test::photoPattern(1200, 900));
    const std::pair<std::string, std::string> files[] = {{"aparat.jpg", camera},
                                                         {"IMG_0002.HEIC", test::heicFile(test::photoPattern(900, 1200))},
                                                         {"kadr.jpg", camera}};
    const double aspect = 15.2 / 10.2;
    const order::Frame ownRegion{320, 240, 640, 429};
    order::PhotoFit whole;
    whole.fill = order::PaperFill::WholePhoto;
    const order::PhotoFit fits[] = {{}, whole, order::withOwnFrame({}, ownRegion, {1200, 900}, aspect)};
    order::PhotoList photos;
    for (std::size_t i = 0; i < std::size(files); ++i) {
        test::writeFile(local.file(files[i].first), files[i].second);
        photos.append();
        photos.setPlik(local.file(files[i].first));
        photos.setNazwa(files[i].first);
        photos.setIlosc(1);
        photos.setFit(fits[i]);
        photos.post();
    }
    Order order = test::exampleOrder(lab.ftpPort(), lab.smtpPort(), local.path() + "/");
    order.paperShape = "10,2x15,2";
    const test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    test::RecordingProgress progress;
    EXPECT_TRUE(SendOrder(order, photos, clock, Regional::polish(), progress));
    ASSERT_EQ(progress.failures(), std::vector<std::string>{});
    const std::string orderDirectory = lab.ftpRoot() + "/2026_12_09_09_05_07_Jan_Kowalski/";

    // Filled: 1200x805, its corner at (0, 47) moved to the 16-pixel grid at (0, 32).
    const test::DecodedJpeg filled = test::readJpeg(test::readFile(orderDirectory + "aparat.jpg"), true);
    const test::DecodedJpeg original = test::readJpeg(camera, true);
    ASSERT_EQ(std::pair(filled.pixels.width, filled.pixels.height), std::pair(1200, 805));
    const auto rowBytes = static_cast<std::size_t>(1200 * 3);
    EXPECT_TRUE(std::equal(filled.pixels.rgb.begin(), filled.pixels.rgb.end(), original.pixels.rgb.begin() + 32 * rowBytes));

    // Whole: the 900x1200 photo in the middle of a 900x1341 white sheet.
    const test::DecodedJpeg sheet = test::readJpeg(test::readFile(orderDirectory + "IMG_0002.jpg"));
    ASSERT_EQ(std::pair(sheet.pixels.width, sheet.pixels.height), std::pair(900, 1341));
    const std::size_t sheetRow = 900 * 3;
    for (const std::size_t y : {std::size_t{2}, std::size_t{1338}})
        for (std::size_t x = 0; x < sheetRow; ++x)
            ASSERT_GE(sheet.pixels.rgb[y * sheetRow + x], 250) << "white at row " << y;
    const std::vector<std::uint8_t> inside(sheet.pixels.rgb.begin() + 70 * sheetRow, sheet.pixels.rgb.begin() + 1270 * sheetRow);
    EXPECT_GE(test::psnr(inside, order::decodePhoto(local.file("IMG_0002.HEIC")).rgb), 40);

    // The own frame: exactly its region, cut as the order cuts it.
    EXPECT_TRUE(test::readFile(orderDirectory + "kadr.jpg") == order::cutJpeg(camera, ownRegion, "kadr.jpg"));
    const test::DecodedJpeg framed = test::readJpeg(test::readFile(orderDirectory + "kadr.jpg"));
    EXPECT_EQ(std::pair(framed.pixels.width, framed.pixels.height), std::pair(640, 429));
}

} // namespace
} // namespace fotozam::transmission
