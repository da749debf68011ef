#pragma once

// Photos in the formats phones and screenshots make (HEIC/HEIF, PNG, WebP), which a laboratory's
// printing does not take: read into upright sRGB pixels and made into a JPEG of the full size,
// keeping the photo's EXIF (its date, its camera) with the orientation already applied.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fotozam::order {

// The masks of the files the form takes and sends as JPEG, after the laboratory's own.
inline constexpr std::string_view kSentAsJpegMasks[] = {"*.heic", "*.heif", "*.png", "*.webp"};

// Whether a file of this name is a phone photo's (by its extension, letter case aside): what the
// name says, for the file dialog's masks and for a file that cannot be read.
bool isSentAsJpeg(std::string_view fileName);

// What a file's first bytes say it is; its name has no say.
enum class PhotoFormat { Jpeg, Heif, Png, WebP, Tiff, Bmp, Gif, NotAPhoto, Unreadable };
PhotoFormat photoFormatOf(const std::string& path);

// Whether the photo at path goes to the laboratory as a JPEG made from it: its bytes are HEIF, PNG
// or WebP, whatever its name; a file that cannot be read, or whose bytes are no photo, is judged by
// its name (so that its conversion fails it before the server).
bool convertedToJpeg(const std::string& path);

// The photo's name on the server: "IMG_0001.HEIC" → "IMG_0001.jpg" for one converted, and for a
// JPEG under a phone format's name ("IMG_0001.png" that is a JPEG); name unchanged otherwise.
std::string sentName(std::string_view name, const std::string& path);

struct DecodedPhoto {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height pixels of 3 bytes, rows top down
    std::string exif;               // a TIFF block with the orientation set to upright; may be empty
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The photo's pixels as seen (its orientation applied), in sRGB; a JPEG's too (converted when it carries another
// profile), transparency laid on white paper; an animation's first frame. previewSide > 0: a smaller picture whose long side is
// at least that many pixels may come instead (a thumbnail the file carries). Throws Error naming the
// cause for a file that cannot be read or decoded.
DecodedPhoto decodePhoto(const std::string& path, int previewSide = 0);

// The photo's pixel size as seen (a JPEG's, a phone photo's), read from the file without decoding
// its pixels: a JPEG's from its first part, a phone photo's from the whole file (a rotation or the
// size may stand anywhere in it); none when it cannot be read.
std::optional<PixelSize> photoPixelSize(const std::string& path);

// The most memory making the photo's JPEG (a phone photo's, or a JPEG's fitted to the paper) may
// take at once (its file, its decoded pixels with the decoder's own copies, the JPEG); none when its
// size cannot be read.
std::optional<std::uint64_t> conversionMemory(const std::string& path);

// Beyond the largest cameras' photos: a photo of more pixels is not taken.
inline constexpr std::int64_t kMostPhotoPixels = 200'000'000;

// What a file's first bytes tell, read once: its format, and for a PNG or WebP the stored pixel size
// (before any turn).
struct PhotoHead {
    PhotoFormat format = PhotoFormat::Unreadable;
    std::optional<PixelSize> stored;
};
PhotoHead photoHeadOf(const std::string& path);

// A baseline JPEG of the pixels at quality (1 to 100) with the EXIF block, bytes in memory.
std::string encodeJpeg(const DecodedPhoto& photo, int quality = 95);

// The JPEG a photo goes to the laboratory as: decodePhoto, then encodeJpeg at quality 95.
std::string jpegFromPhoto(const std::string& path);

// What a JPEG's header tells: its pixel size as stored and its EXIF orientation (1 when it has none).
struct JpegHead {
    PixelSize stored;
    int orientation = 1;
};
// None for bytes whose header cannot be read as a JPEG's.
std::optional<JpegHead> jpegHead(std::string_view file);

// The stored pixel (sx, sy) that shows at (x, y) once a photo of w x h stored pixels is turned as
// the EXIF orientation says.
void storedPlace(int orientation, int w, int h, int x, int y, int& sx, int& sy);

// EXIF in a TIFF block ("II*\0" or "MM\0*" and its first directory): the orientation tag (1 to 8),
// none when the block has none or cannot be read.
std::optional<int> exifOrientation(std::string_view tiff);
// The block with its orientation tag set to upright (1); a block without one comes back unchanged.
std::string uprightExif(std::string tiff);

} // namespace fotozam::order
