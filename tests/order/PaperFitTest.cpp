/*
 * Tests how a photo is fitted to a print size: the fill frame for 10x15 paper; the layout that
 * keeps, cuts or borders a photo; moving, scaling and refitting a customer's own frame; cutting a
 * JPEG without decoding it; and putting any photo on a sheet of the paper's shape. The helpers
 * build photos whose pixels are smooth and distinct, read single pixels and regions, and search
 * for where a cut part sits in the whole. The checks therefore compare real pixels and do not stop
 * at sizes.
 */
#include "order/PaperFit.h"

#include "common/Error.h"
#include "support/PhoneImages.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace fotozam::order {
namespace {

using test::Pixels;
using test::TempFolder;

// The sides give a ratio of 15.2 / 10.2 ≈ 1.49, which every expected frame below follows, e.g.
// 4000 / 1.49 ≈ 2684.
const PrintSize k10x15{10.2, 15.2};

// Only fill and across are set; every other member keeps its default.
PhotoFit fitOf(PaperFill fill, bool across = false)
{
    PhotoFit fit;
    fit.fill = fill;
    fit.across = across;
    return fit;
}

// The customer's own frame on a landscape photo of this size and 10x15 paper.
PhotoFit ownFit(const Frame& frame, PixelSize photo)
{
    // The aspect is taken with across false, so the frame keeps the photo's own orientation.
    return withOwnFrame({}, frame, photo, paperAspect(photo, k10x15, false));
}

std::string writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary and is closed at the end of the statement, so the file is complete
    // before the returned path is used.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Smooth in both directions and different at every place, so that a cut shows where it came from.
Pixels waves(int width, int height)
{
    // Three bytes per pixel in R, G, B order, rows of width pixels one after another.
    Pixels pixels{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels.rgb[static_cast<std::size_t>((y * width + x) * 3)];
            // Red follows x, green follows y and blue rises along the diagonal. In 320x240, blue
            // is 0 at (0,0) and (319+239)*255/560 = 254 at the far corner.
            p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(x / 9.0));
            p[1] = static_cast<std::uint8_t>(128 + 100 * std::sin(y / 7.0));
            p[2] = static_cast<std::uint8_t>((x + y) * 255 / (width + height));
        }
    return pixels;
}

std::uint8_t at(const DecodedPhoto& photo, int x, int y, int channel)
{
    // Offset (y*width + x)*3 + channel, worked in size_t so the product cannot overflow int on
    // large photos.
    return photo.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(photo.width) + static_cast<std::size_t>(x)) * 3
                     + static_cast<std::size_t>(channel)];
}

// The pixels of region of a picture.
std::vector<std::uint8_t> regionOf(const DecodedPhoto& photo, const Frame& region)
{
    // Row by row, left to right, three channels each: the same layout as rgb, so the result
    // compares directly with a decoded picture of the region's size.
    std::vector<std::uint8_t> out;
    for (int y = region.y; y < region.y + region.height; ++y)
        for (int x = region.x; x < region.x + region.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.push_back(at(photo, x, y, c));
    return out;
}

// Where in whole the picture part sits: the corner of least difference within a block's reach of near.
Frame foundIn(const DecodedPhoto& whole, const DecodedPhoto& part, int nearX, int nearY)
{
    // Tries the 33x33 corners within 16 pixels of near and skips any corner where the part would
    // leave the whole. At each corner it sums squared differences over every fifth pixel in both
    // directions. The first corner with the smallest sum wins; found stays default if no corner
    // fits.
    double best = std::numeric_limits<double>::max();
    Frame found;
    for (int dy = -16; dy <= 16; ++dy)
        for (int dx = -16; dx <= 16; ++dx) {
            const int x0 = nearX + dx, y0 = nearY + dy;
            if (x0 < 0 || y0 < 0 || x0 + part.width > whole.width || y0 + part.height > whole.height)
                continue;
            double squares = 0;
            for (int y = 0; y < part.height; y += 5)
                for (int x = 0; x < part.width; x += 5)
                    for (int c = 0; c < 3; ++c) {
                        const double d = at(part, x, y, c) - at(whole, x0 + x, y0 + y, c);
                        squares += d * d;
                    }
            if (squares < best)
                best = squares, found = {x0, y0, part.width, part.height};
        }
    return found;
}

TEST(PaperFit, TheFillFrameCoversThePaperWithFacesKeptOnPortraitPhotos)
{
    struct Case {
        PixelSize photo;
        bool across;
        Frame frame;
    };
    // For 4000x3000, 4000 / 1.49 gives 2684 rows, and the 316 left over are split 158 above and
    // 158 below. For the phone photo, 1080 × 1.49 gives 1609, and 103 is a third of the 311 left
    // over. For 2000x2000, 2000 / 1.49 gives 1342, with 329 cut above and below.
    const Case cases[] = {
        {{4000, 3000}, false, {0, 158, 4000, 2684}},   // 4:3 on 3:2: top and bottom cut alike
        {{3024, 4032}, false, {159, 0, 2706, 4032}},   // 3:4 portrait: the sides cut
        {{1080, 1920}, false, {0, 103, 1080, 1609}},   // a tall phone photo: a third of the surplus above
        {{4000, 3000}, true, {993, 0, 2013, 3000}},    // a portrait frame on a landscape photo
        {{3000, 4000}, true, {0, 662, 3000, 2013}},    // a landscape frame on a portrait photo, a third above
        {{2000, 2000}, false, {0, 329, 2000, 1342}},   // a square counts as landscape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.photo.width) + "x" + std::to_string(c.photo.height) + (c.across ? " across" : ""));
        const Frame frame = fillFrame(c.photo, paperAspect(c.photo, k10x15, c.across));
        EXPECT_EQ(frame, c.frame);
    }
}

TEST(PaperFit, TheLayoutCutsOrBordersOnlyAPhotoOfAnotherShape)
{
    using Kind = PaperLayout::Kind;
    struct Case {
        const char* name;
        PixelSize photo;
        PhotoFit fit;
        Kind kind;
        Frame region;
        PixelSize sheet;
    };
    // 3000/2030 ≈ 1.478 is within 1 % of 1.49, so the photo is kept as it is. The whole 4:3 photo
    // gets a sheet 3000 × 1.49 ≈ 4471 wide. An own frame at x 3000 and y −50 is pushed back to x
    // 4000 − 2000 and y 0.
    const Case cases[] = {
        {"3:2 fill", {3000, 2000}, fitOf(PaperFill::FillPaper), Kind::AsItIs, {}, {}},
        {"within 1 % fill", {3000, 2030}, fitOf(PaperFill::FillPaper), Kind::AsItIs, {}, {}},
        {"within 1 % whole", {2030, 3000}, fitOf(PaperFill::WholePhoto), Kind::AsItIs, {}, {}},
        {"4:3 fill", {4000, 3000}, fitOf(PaperFill::FillPaper), Kind::Cut, {0, 158, 4000, 2684}, {}},
        {"3:2 fill across", {3000, 2000}, fitOf(PaperFill::FillPaper, true), Kind::Cut, {829, 0, 1342, 2000}, {}},
        {"4:3 whole", {4000, 3000}, fitOf(PaperFill::WholePhoto), Kind::OnWhite, {0, 0, 4000, 3000}, {4471, 3000}},
        {"3:4 whole", {3000, 4000}, fitOf(PaperFill::WholePhoto), Kind::OnWhite, {0, 0, 3000, 4000}, {3000, 4471}},
        {"own frame", {4000, 3000}, ownFit({100, 200, 2000, 1342}, {4000, 3000}), Kind::Cut, {100, 200, 2000, 1342}, {}},
        {"own frame beyond the photo", {4000, 3000}, ownFit({3000, -50, 2000, 1342}, {4000, 3000}), Kind::Cut,
         {2000, 0, 2000, 1342}, {}},
        {"own largest frame, 3:2", {3000, 2000}, ownFit({0, 0, 3000, 2000}, {3000, 2000}), Kind::AsItIs, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaperLayout layout = paperLayout(c.photo, k10x15, c.fit);
        EXPECT_EQ(layout.kind, c.kind);
        // Region and sheet are compared only for a cut or a bordered photo; the as-it-is rows
        // leave them empty.
        if (c.kind == Kind::AsItIs)
            continue;
        EXPECT_EQ(layout.region, c.region);
        EXPECT_EQ(layout.sheet.width, c.sheet.width);
        EXPECT_EQ(layout.sheet.height, c.sheet.height);
    }
}

TEST(PaperFit, AFrameMovedSizedOrRefittedStaysInsideThePhotoInThePapersShape)
{
    const PixelSize photo{4000, 3000};
    const double aspect = paperAspect(photo, k10x15, false);
    const Frame start{1000, 800, 1500, 1007};

    // A move adds the offsets and then clamps: 9000 puts the right edge on 4000, so x = 4000 −
    // 1500 = 2500, and −9000 stops y at 0.
    EXPECT_EQ(movedFrame(start, photo, -40, 40), (Frame{960, 840, 1500, 1007}));
    EXPECT_EQ(movedFrame(start, photo, 9000, -9000), (Frame{2500, 0, 1500, 1007}));

    // Scaling keeps the centre: 1000 + 1500/2 = 1750 and 800 + 1007/2 = 1303.5. The width becomes
    // 1500 × 1.1 = 1650.
    const Frame larger = scaledFrame(start, photo, aspect, 1.1);
    EXPECT_EQ(larger.width, 1650);
    EXPECT_NEAR(larger.x + larger.width / 2.0, 1750, 1);
    EXPECT_NEAR(larger.y + larger.height / 2.0, 1303.5, 1);
    EXPECT_EQ(scaledFrame(start, photo, aspect, 100), (Frame{0, 0, 4000, 2684}));  // the largest, as near as it gets
    EXPECT_EQ(scaledFrame(start, photo, aspect, 0.001).width, 400);  // a tenth of the largest at least

    // A journal edited by hand: a frame without pixels, or far outside, is brought back.
    EXPECT_EQ(fittedFrame({}, photo, aspect), largestFrame(photo, aspect));
    const Frame outside = fittedFrame({-700, 5000, 1500, 10}, photo, aspect);
    // Width 1500 is kept and the height is restored from the aspect to 1007; the frame is then
    // moved inside, so y = 3000 − 1007 = 1993 and x = 0.
    EXPECT_EQ(outside, (Frame{0, 1993, 1500, 1007}));

    // The own frame kept for another print size (13x18): its centre and its share of the largest frame stay.
    const PhotoFit own = withOwnFrame({}, start, photo, aspect);
    EXPECT_EQ(ownFrame(own, photo, aspect), start);
    const double other = paperAspect(photo, {13, 18}, false);
    // For 13x18 paper, the centre stays at (1750, 1303.5) and the width stays 1500/4000 = 0.375 of
    // the largest frame.
    const Frame refitted = ownFrame(own, photo, other);
    EXPECT_NEAR(refitted.x + refitted.width / 2.0, 1750, 1);
    EXPECT_NEAR(refitted.y + refitted.height / 2.0, 1303.5, 1);
    EXPECT_NEAR(static_cast<double>(refitted.width) / refitted.height, other, 0.01);
    EXPECT_NEAR(refitted.width / static_cast<double>(largestFrame(photo, other).width), 1500.0 / 4000, 0.01);
}

TEST(PaperFit, AJpegIsCutWithoutDecodingWhateverItsTurnAndKeepsItsExif)
{
    TempFolder folder;
    const Pixels stored = waves(320, 240);
    const Frame region{37, 21, 130, 90};
    // Sampling 1 or 2 gives blocks of 8 or 16 pixels. Each of the eight EXIF turns is tried, and
    // the cut must keep the EXIF block byte for byte.
    for (const int sampling : {1, 2}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE("sampling " + std::to_string(sampling) + ", orientation " + std::to_string(orientation));
            const std::string exif = test::exifBlock(orientation);
            const std::string original = writeFile(folder.file("a.jpg"), test::jpegFile(stored, {exif, {}, 1}, sampling));
            const std::string cut = writeFile(folder.file("cut.jpg"), cutJpeg(wholeFile(original), region, original));

            EXPECT_EQ(test::readJpeg(wholeFile(cut)).exif, exif);
            const DecodedPhoto upright = decodePhoto(original);
            const DecodedPhoto part = decodePhoto(cut);
            ASSERT_EQ(part.width, region.width);
            ASSERT_EQ(part.height, region.height);
            // A cut made without decoding can only start on a block boundary. The decoded cut,
            // made upright, must therefore match the upright original within one block of region's
            // corner.
            const Frame found = foundIn(upright, part, region.x, region.y);
            EXPECT_LT(std::abs(found.x - region.x), 8 * sampling);
            EXPECT_LT(std::abs(found.y - region.y), 8 * sampling);
            EXPECT_GE(test::psnr(regionOf(upright, found), part.rgb), 40);
        }
        // Unturned, the cut's pixels are the original's at the block-aligned corner, to the last bit.
        const std::string jpeg = test::jpegFile(stored, {}, sampling);
        const test::DecodedJpeg cut = test::readJpeg(cutJpeg(jpeg, region, "a.jpg"), true);
        const test::DecodedJpeg whole = test::readJpeg(jpeg, true);
        // Corner (37,21) aligns down to (32,16) with blocks of both 8 and 16.
        const int block = 8 * sampling;
        const DecodedPhoto wholePhoto{whole.pixels.width, whole.pixels.height, whole.pixels.rgb, {}};
        EXPECT_EQ(cut.pixels.rgb, regionOf(wholePhoto, {region.x / block * block, region.y / block * block, region.width, region.height}));
    }
}

TEST(PaperFit, WhatCannotBeCutFailsNamingTheFile)
{
    const std::string jpeg = test::jpegFile(waves(64, 48));
    const auto message = [](const auto& cut) {
        try {
            cut();
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string("no failure");
    };
    EXPECT_NE(message([&] { cutJpeg("not a photo", {0, 0, 10, 10}, "zepsute.jpg"); }).find("zepsute.jpg"), std::string::npos);
    EXPECT_NE(message([&] { cutJpeg(jpeg.substr(0, 200), {0, 0, 10, 10}, "ucięte.jpg"); }).find("ucięte.jpg"), std::string::npos);
    // The region 40 + 30 = 70 goes past the 64-pixel width, so the message must give the photo's
    // size.
    EXPECT_NE(message([&] { cutJpeg(jpeg, {40, 0, 30, 10}, "a.jpg"); }).find("outside its 64x48"), std::string::npos);
}

TEST(PaperFit, AnyPhotoIsLaidOnWhiteOrCutUprightAsAJpegOfThePapersShape)
{
    TempFolder folder;
    const Pixels stored = waves(240, 120);
    // Turn 6 shows the stored 240x120 pixels as 120x240. This is why upright.width is 120 and the
    // layouts below are for 120x240.
    const std::string exif = test::exifBlock(6);  // shown as 120x240
    const std::string paths[] = {writeFile(folder.file("a.jpg"), test::jpegFile(stored, {exif, {}, 1}, 1, 98)),
                                 writeFile(folder.file("a.png"), test::pngFile(stored, test::Extras{exif, {}, 1}))};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const DecodedPhoto upright = decodePhoto(path);
        ASSERT_EQ(upright.width, 120);
        const PaperLayout whole = paperLayout({120, 240}, k10x15, fitOf(PaperFill::WholePhoto));
        ASSERT_EQ(whole.kind, PaperLayout::Kind::OnWhite);
        const test::DecodedJpeg sheet = test::readJpeg(paperJpeg(path, whole));
        EXPECT_EQ(sheet.pixels.width, whole.sheet.width);
        EXPECT_EQ(sheet.pixels.height, whole.sheet.height);
        // The sheet is written upright with turn 1, so its pixels can be read without applying any
        // turn.
        EXPECT_EQ(exifOrientation(sheet.exif), 1);
        const DecodedPhoto laid{sheet.pixels.width, sheet.pixels.height, sheet.pixels.rgb, {}};
        // The photo sits centred between two white bars. Columns 1 and width − 2 must be near
        // white (≥ 250) in every channel, and the part after the left bar must match the upright
        // photo.
        const int barEnd = (whole.sheet.width - 120) / 2;
        for (int y = 0; y < laid.height; y += 7)
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(at(laid, 1, y, c), 250);
                EXPECT_GE(at(laid, laid.width - 2, y, c), 250);
            }
        EXPECT_GE(test::psnr(regionOf(laid, {barEnd, 0, 120, 240}), upright.rgb), 35);

        // The region is 100x149, in the paper's 1.49 shape, given in upright coordinates.
        const Frame region{10, 30, 100, 149};
        const test::DecodedJpeg cut = test::readJpeg(paperJpeg(path, {PaperLayout::Kind::Cut, region, {}}));
        const bool jpeg = path.ends_with(".jpg");
        // A JPEG keeps its stored turn; anything else is made upright.
        EXPECT_EQ(cut.pixels.width, jpeg ? 149 : 100);
        EXPECT_EQ(cut.pixels.height, jpeg ? 100 : 149);
        if (!jpeg) {
            EXPECT_GE(test::psnr(cut.pixels.rgb, regionOf(upright, region)), 40);
        }
    }
}

} // namespace
} // namespace fotozam::order
