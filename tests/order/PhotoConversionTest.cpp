/*
 * Tests turning phone photos (HEIC, PNG, WebP, JPEG) into JPEGs for sending. Each test writes
 * generated bytes into a temporary folder with writeFile and passes the path to jpegFromPhoto,
 * decodePhoto, photoPixelSize, photoFormatOf or sentName. Decoded pixels are then compared either
 * as a whole by PSNR or at sampled points within a tolerance. kFormats runs every format through
 * the same checks. seenAt maps an upright position back into the stored, turned pixels. The
 * support helpers build each file from Pixels plus Extras, which carry EXIF, an ICC profile and a
 * HEIF orientation.
 */
#include "order/PhotoConversion.h"

#include "common/Error.h"
#include "support/PhoneImages.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace fotozam::order {
namespace {

using test::Extras;
using test::TempFolder;
using test::Pixels;

// The stream is a temporary, so it is flushed and closed at the end of this statement, before the
// path is handed on. Binary mode keeps the bytes exactly as given. Returning the path lets a call
// be nested straight into the code under test.
std::string writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// One input format: a file name whose extension the converter sees, a maker of the file's bytes
// from a pattern, and whether the format keeps the pattern's pixels exactly. Only lossless formats
// can also be checked against the pattern itself.
struct FormatCase {
    const char* name;
    std::function<std::string(const Pixels&, const Extras&)> make;
    bool lossless;
};

// The HEIC and JPEG makers are lossy, so for them only the decoder's own output is a fair
// reference.
const FormatCase kFormats[] = {
    {"a.HEIC", [](const Pixels& p, const Extras& e) { return test::heicFile(p, e); }, false},
    {"a.png", [](const Pixels& p, const Extras& e) { return test::pngFile(p, e); }, true},
    {"a.webp", [](const Pixels& p, const Extras& e) { return test::webpFile(p, e); }, true},
    {"a.jpg", [](const Pixels& p, const Extras& e) { return test::jpegFile(p, e, 1, 98); }, false},
};

// The pixel the customer sees at (x, y) of a picture stored turned as the EXIF orientation says.
const std::uint8_t* seenAt(const Pixels& stored, int orientation, int x, int y)
{
    const int w = stored.width, h = stored.height;
    int sx = x, sy = y;
    // Orientation 6 means the stored picture must be turned clockwise to be seen upright, and 8
    // means the other way. Worked example for a stored 96x64 picture under orientation 6: seen (2,
    // 2) comes from stored column 2, row 64-1-2 = 61. Any other orientation reads the same
    // position.
    if (orientation == 6)
        sx = y, sy = h - 1 - x;
    else if (orientation == 8)
        sx = w - 1 - y, sy = x;
    // Pixels are interleaved RGB, three bytes each, row after row of the stored width.
    return &stored.rgb[static_cast<std::size_t>((sy * w + sx) * 3)];
}

TEST(PhotoConversion, EachPhoneFormatBecomesAJpegOfItsFullSizeAndItsPixels)
{
    TempFolder folder;
    const Pixels pattern = test::photoPattern(96, 64);
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string path = writeFile(folder.file(format.name), format.make(pattern, {}));
        const test::DecodedJpeg jpeg = test::readJpeg(jpegFromPhoto(path));
        EXPECT_EQ(jpeg.pixels.width, 96);
        EXPECT_EQ(jpeg.pixels.height, 64);
        // The JPEG is compared with decodePhoto of the same file, so even a lossy source must come
        // through within 40 dB of its own decoding.
        EXPECT_GE(test::psnr(jpeg.pixels.rgb, decodePhoto(path).rgb), 40);
        if (format.lossless) {
            EXPECT_GE(test::psnr(jpeg.pixels.rgb, pattern.rgb), 40);
        }
        // With no EXIF given, none may appear in the output.
        EXPECT_TRUE(jpeg.exif.empty());
    }
}

TEST(PhotoConversion, ATurnedPhotoComesUprightWithItsDateAndCameraAndAnUprightOrientation)
{
    TempFolder folder;
    const Pixels pattern = test::photoPattern(96, 64);
    // Both values are quarter turns, so the 96x64 pattern is seen 64 wide and 96 tall.
    for (const int orientation : {6, 8}) {
        for (const FormatCase& format : kFormats) {
            SCOPED_TRACE(std::string(format.name) + " orientation " + std::to_string(orientation));
            // A phone stores the turn both in the HEIF boxes and in the EXIF, which then says the same.
            Extras extras;
            extras.exif = test::exifBlock(orientation);
            extras.heifOrientation = orientation;
            const std::string path = writeFile(folder.file(format.name), format.make(pattern, extras));
            // photoPixelSize must already report the upright size, with width and height swapped,
            // without converting the file.
            ASSERT_TRUE(photoPixelSize(path));
            EXPECT_EQ(photoPixelSize(path)->width, 64);
            EXPECT_EQ(photoPixelSize(path)->height, 96);

            const test::DecodedJpeg jpeg = test::readJpeg(jpegFromPhoto(path));
            ASSERT_EQ(jpeg.pixels.width, 64);
            ASSERT_EQ(jpeg.pixels.height, 96);
            // The four points lie near different corners and the middle, so a wrong turn or mirror
            // would miss. Each channel may differ by up to 12 to allow for JPEG loss.
            for (const auto& [x, y] : {std::pair{2, 2}, {60, 5}, {5, 90}, {40, 70}}) {
                const std::uint8_t* seen = seenAt(pattern, orientation, x, y);
                // The output is upright, so it is indexed with its own width, 64.
                const std::uint8_t* got = &jpeg.pixels.rgb[static_cast<std::size_t>((y * 64 + x) * 3)];
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(got[c], seen[c], 12) << x << "," << y;
            }
            // The pixels are already turned, so the orientation written must be 1; otherwise a
            // viewer would turn them a second time.
            EXPECT_EQ(exifOrientation(jpeg.exif), 1);
            // The camera and date from exifBlock must survive into the output EXIF.
            EXPECT_NE(jpeg.exif.find("Telefon X"), std::string::npos);
            EXPECT_NE(jpeg.exif.find("2026:07:14 10:20:30"), std::string::npos);
        }
    }
}

TEST(PhotoConversion, ColoursOfAnotherProfileAreConvertedToSrgb)
{
    TempFolder folder;
    const Pixels pattern = test::photoPattern(96, 64);
    // seen is what the pattern's values look like in sRGB when they are read as Display P3.
    const Pixels seen = test::displayP3ToSrgb(pattern);
    // This guard makes the check below meaningful: if the two pictures were alike, it could pass
    // with no conversion at all.
    ASSERT_LT(test::psnr(seen.rgb, pattern.rgb), 35);
    Extras p3;
    p3.icc = test::displayP3Profile();
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string path = writeFile(folder.file(format.name), format.make(pattern, p3));
        EXPECT_GE(test::psnr(test::readJpeg(jpegFromPhoto(path)).pixels.rgb, seen.rgb), 35);
    }
}

// A JPEG of printers' inks (CMYK, stored inverted as Adobe's programs write it): half bare paper,
// half magenta.
std::string cmykJpeg()
{
    // libjpeg compresses into memory. jpeg_mem_dest allocates out, which is copied into a string
    // and then released with free.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = info.image_height = 16;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 98, TRUE);
    jpeg_start_compress(&info, TRUE);
    JSAMPLE row[16 * 4];
    for (int x = 0; x < 16; ++x) {
        JSAMPLE* p = row + x * 4;
        // Storage is inverted, so 255 means no ink. Channel 1 is 255 on the left half (bare paper)
        // and 0 on the right half (full magenta).
        p[0] = p[2] = p[3] = 255;
        p[1] = x < 8 ? 255 : 0;
    }
    // The same row is written for all 16 scanlines.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows = row;
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

TEST(PhotoConversion, AJpegOfPrintersInksIsReadAsTheColoursItPrints)
{
    TempFolder folder;
    const DecodedPhoto photo = decodePhoto(writeFile(folder.file("cmyk.jpg"), cmykJpeg()));
    ASSERT_EQ(photo.width, 16);
    // Pixels are read from row 5 of the 16-pixel-wide picture.
    const auto pixel = [&](int x) { return &photo.rgb[static_cast<std::size_t>((5 * 16 + x) * 3)]; };
    EXPECT_NEAR(pixel(2)[0], 255, 4);
    EXPECT_NEAR(pixel(2)[1], 255, 4);
    EXPECT_NEAR(pixel(13)[0], 255, 4);
    // Full magenta on white paper prints with full red and blue and no green.
    EXPECT_NEAR(pixel(13)[1], 0, 4);
    EXPECT_NEAR(pixel(13)[2], 255, 4);
}

TEST(PhotoConversion, TransparencyIsLaidOnWhitePaper)
{
    TempFolder folder;
    const std::string path = writeFile(folder.file("clear.png"), test::pngFile(test::photoPattern(16, 16), {}, 0));
    // Every channel must come out 255, so none of the pattern's colours may show through.
    for (const std::uint8_t channel : decodePhoto(path).rgb)
        ASSERT_EQ(channel, 255);
}

TEST(PhotoConversion, AFileThatIsNoWholePhotoIsAnError)
{
    TempFolder folder;
    const std::string png = test::pngFile(test::photoPattern(32, 32));
    const std::string heic = test::heicFile(test::photoPattern(32, 32));
    // Each input must make jpegFromPhoto throw Error. The cut files are the first halves of valid
    // ones. The huge PNG keeps the real file after its 8-byte signature and 25-byte IHDR chunk (4
    // length, 4 type, 13 data, 4 CRC), so only its header is replaced.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"text.heic", "no photo at all"},
             {"cut.png", png.substr(0, png.size() / 2)},
             {"cut.heic", heic.substr(0, heic.size() / 2)},
             {"empty.webp", ""},
             // A whole header that claims 100000 x 100000 pixels, refused before they are held.
             {"huge.png", "\x89PNG\r\n\x1a\n"
                              + test::pngChunk("IHDR", std::string("\0\x01\x86\xA0\0\x01\x86\xA0\x08\x02\0\0\0", 13))
                              + png.substr(33)},
         }) {
        SCOPED_TRACE(name);
        const std::string path = writeFile(folder.file(name), bytes);
        EXPECT_THROW(jpegFromPhoto(path), Error);
        // A cut file's header, and a huge one's, may still tell its size; no photo has none.
        if (!name.starts_with("cut") && !name.starts_with("huge")) {
            EXPECT_FALSE(photoPixelSize(path));
        }
    }
    // A path naming no file must also throw Error.
    EXPECT_THROW(jpegFromPhoto(folder.file("gone.png")), Error);
}

TEST(PhotoConversion, TheOrientationTagIsReadAndSetUprightInEitherByteOrder)
{
    // The big-endian case checks the second byte order. noOrientation must read as having no
    // orientation at all.
    const std::string bigEndian("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const std::string noOrientation("II*\0\x08\0\0\0\x01\0\x10\x01\x02\0\x01\0\0\0\0\0\0\0\0\0\0\0", 26);
    const struct {
        std::string tiff;
        std::optional<int> orientation;
        bool hasTag;
    } cases[] = {
        {test::exifBlock(6), 6, true},
        {test::exifBlock(3), 3, true},
        {bigEndian, 6, true},
        {noOrientation, std::nullopt, false},
        {test::exifBlock(9), std::nullopt, true},
        {test::exifBlock(6).substr(0, 20), std::nullopt, false},
        {std::string("II*\0\xFF\xFF\xFF\xFF", 8), std::nullopt, false},
        {"", std::nullopt, false},
    };
    // uprightExif must keep the block's size and rewrite the value in place. Where a tag exists,
    // even the out-of-range 9, it becomes 1. Short, broken or empty blocks come back unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(exifOrientation(c.tiff), c.orientation);
        const std::string upright = uprightExif(c.tiff);
        EXPECT_EQ(upright.size(), c.tiff.size());
        if (c.hasTag) {
            EXPECT_EQ(exifOrientation(upright), 1);
        } else {
            EXPECT_EQ(upright, c.tiff);
        }
    }
}

TEST(PhotoConversion, PhoneFormatsAreSentUnderAJpegName)
{
    // Extensions match without letter case, and only the last one counts, so a.heic.txt keeps its
    // name. A bare "heic" has no extension to replace.
    const std::pair<const char*, const char*> cases[] = {
        {"IMG_0001.HEIC", "IMG_0001.jpg"}, {"a.heif", "a.jpg"},   {"zrzut.PNG", "zrzut.jpg"},
        {"b.c.webp", "b.c.jpg"},           {"a.jpg", "a.jpg"},    {"a.tif", "a.tif"},
        {"heic", "heic"},                  {"a.heic.txt", "a.heic.txt"},
    };
    // Files that cannot be read: their names are all there is to go by.
    for (const auto& [name, sent] : cases) {
        // The path names no file, so the bytes cannot be read and only the name's extension can
        // decide.
        EXPECT_EQ(sentName(name, "/no such folder/" + std::string(name)), sent) << name;
        // isSentAsJpeg must be true exactly when sentName changes the name.
        EXPECT_EQ(isSentAsJpeg(name), std::string_view(name) != sent) << name;
    }
}

// Regression: the name decided the format: a JPEG named .png and an animated WebP stopped the whole
// order at send time, and a PNG named .jpg went as PNG bytes under a .jpg name.
TEST(PhotoConversion, TheBytesDecideTheFormatNeverTheName)
{
    TempFolder folder;
    const Pixels pattern = test::photoPattern(96, 64);
    const std::string jpeg = encodeJpeg({pattern.width, pattern.height, pattern.rgb, ""});
    // The second frame is black, so taking any frame but the first would fail the PSNR check
    // below.
    Pixels black = pattern;
    std::fill(black.rgb.begin(), black.rgb.end(), 0);
    const struct {
        const char* name;
        std::string bytes;
        PhotoFormat format;
        const char* sent;  // the name on the server
    } cases[] = {
        {"a.png", jpeg, PhotoFormat::Jpeg, "a.jpg"},
        {"b.jpg", test::pngFile(pattern), PhotoFormat::Png, "b.jpg"},
        {"c.webp", test::animatedWebpFile({pattern, black}), PhotoFormat::WebP, "c.jpg"},
        {"d.JPG", test::heicFile(pattern), PhotoFormat::Heif, "d.jpg"},
        {"e.tif", jpeg, PhotoFormat::Jpeg, "e.tif"},
        {"f.jpg", "Dear laboratory,\n", PhotoFormat::NotAPhoto, "f.jpg"},
        {"g.heic", std::string("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24), PhotoFormat::NotAPhoto, "g.jpg"},
        {"h.jpg", "", PhotoFormat::NotAPhoto, "h.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(folder.file(c.name), c.bytes);
        EXPECT_EQ(photoFormatOf(path), c.format);
        EXPECT_EQ(sentName(c.name, path), c.sent);
        // Every decodable PNG, WebP or HEIF is converted. A file that is no photo counts as
        // converted only if its name says a phone format, which matches sentName: g.heic becomes
        // g.jpg, while f.jpg keeps its name.
        const bool converted = c.format == PhotoFormat::Png || c.format == PhotoFormat::WebP || c.format == PhotoFormat::Heif
                               || (c.format == PhotoFormat::NotAPhoto && isSentAsJpeg(c.name));
        EXPECT_EQ(convertedToJpeg(path), converted);
        // Only real photos are decoded. The bound is 30 dB because the HEIF maker is lossy.
        if (converted && c.format != PhotoFormat::NotAPhoto) {
            const test::DecodedJpeg sent = test::readJpeg(jpegFromPhoto(path));
            EXPECT_GE(test::psnr(sent.pixels.rgb, pattern.rgb), 30) << "an animation's first frame";
        }
    }
}

} // namespace
} // namespace fotozam::order
