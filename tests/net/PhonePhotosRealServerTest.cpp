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

} // namespace
} // namespace fotozam::transmission
