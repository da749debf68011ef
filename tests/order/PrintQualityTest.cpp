/*
 * Tests reading print sizes such as "10,2x15,2" in centimetres, working out the pixels per inch a
 * photo gives on that print, and grading the result into four qualities with Polish labels.
 * printResolution matches the photo's longer side to the print's long side and keeps the weaker of
 * the two ratios. printQuality then maps that ratio to a grade.
 */
#include "order/PrintQuality.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fotozam::order {
namespace {

TEST(PrintQuality, ReadsEverySizeOfTheListAndRefusesOtherTexts)
{
    const struct {
        std::string_view text;
        double shortSide, longSide;
    } sizes[] = {{"8,9x12,7", 8.9, 12.7}, {"10,2x15,2", 10.2, 15.2}, {"20,3x25", 20.3, 25}, {"24x30", 24, 30},
                 {"30x45", 30, 45}, {"15.2x10.2", 10.2, 15.2}};
    // Sides may come in either order, with a decimal comma or point. The smaller side always
    // becomes shortSideCm.
    for (const auto& size : sizes) {
        const auto parsed = parsePrintSize(size.text);
        ASSERT_TRUE(parsed) << size.text;
        EXPECT_DOUBLE_EQ(parsed->shortSideCm, size.shortSide) << size.text;
        EXPECT_DOUBLE_EQ(parsed->longSideCm, size.longSide) << size.text;
    }
    // Refused: a missing side, a zero or negative side, units, spaces and nan.
    for (std::string_view wrong : {"", "10,2", "x15", "10,2x", "0x15", "-1x15", "10,2x15,2cm", "10,2 x 15,2", "nanx15"})
        EXPECT_FALSE(parsePrintSize(wrong)) << wrong;
}

TEST(PrintQuality, TheWeakerSideDecidesWithLongSideOnLongSide)
{
    const PrintSize postcard = *parsePrintSize("10,2x15,2");
    const struct {
        int width, height;
        double ppi;
        PrintQuality quality;
    } photos[] = {
        {1800, 1200, std::min(1800 / (15.2 / 2.54), 1200 / (10.2 / 2.54)), PrintQuality::Good},
        {1200, 1800, std::min(1800 / (15.2 / 2.54), 1200 / (10.2 / 2.54)), PrintQuality::Good},  // portrait turns
        {4000, 3000, 4000 / (15.2 / 2.54), PrintQuality::VeryGood},
        {1200, 1200, 1200 / (15.2 / 2.54), PrintQuality::Good},  // square: the long print side limits
        {1000, 700, 1000 / (15.2 / 2.54), PrintQuality::Sufficient},
        {640, 480, 640 / (15.2 / 2.54), PrintQuality::Poor},
        {0, 480, 0, PrintQuality::Poor},
    };
    // Worked example for 1800x1200 on 10,2x15,2: 15.2 cm is 5.98 in, giving about 300.8 ppi, and
    // 10.2 cm is 4.02 in, giving about 298.8 ppi. The minimum, 298.8, grades as Good. A square
    // 1200x1200 gives only about 200.5 ppi along the long side. A width of 0 gives 0 ppi, which
    // grades as Poor.
    for (const auto& photo : photos) {
        const double ppi = printResolution(photo.width, photo.height, postcard);
        EXPECT_NEAR(ppi, photo.ppi, 1e-9) << photo.width << "x" << photo.height;
        EXPECT_EQ(printQuality(ppi), photo.quality) << photo.width << "x" << photo.height;
    }
}

TEST(PrintQuality, ThresholdsBelongToTheBetterQuality)
{
    // Each threshold (300, 200, 150) is the lowest value of the better grade.
    EXPECT_EQ(printQuality(300), PrintQuality::VeryGood);
    EXPECT_EQ(printQuality(299.99), PrintQuality::Good);
    EXPECT_EQ(printQuality(200), PrintQuality::Good);
    EXPECT_EQ(printQuality(199.99), PrintQuality::Sufficient);
    EXPECT_EQ(printQuality(150), PrintQuality::Sufficient);
    EXPECT_EQ(printQuality(149.99), PrintQuality::Poor);
    EXPECT_EQ(printQualityText(PrintQuality::VeryGood), "bardzo dobra jakość");
    EXPECT_EQ(printQualityText(PrintQuality::Good), "dobra jakość");
    EXPECT_EQ(printQualityText(PrintQuality::Sufficient), "wystarczająca jakość");
    EXPECT_EQ(printQualityText(PrintQuality::Poor), "słaba jakość — odbitka może być nieostra");
}

} // namespace
} // namespace fotozam::order
