/*
 * Reads photos (JPEG, HEIF, PNG, WebP) into 8-bit RGB pixels in sRGB with their EXIF block, and
 * writes JPEGs from them. decodeStored picks a decoder by the file's first bytes; each decoder
 * lays any alpha on white, converts an ICC profile or HEIF primaries to sRGB, and returns the
 * stored pixels with the EXIF orientation that shows them upright, while uprightExif rewrites that
 * orientation to 1 so a written JPEG is not turned a second time. decodePhoto turns the pixels in
 * memory, whereas jpegFromPhoto passes stored pixels and orientation to encodeTurned, which writes
 * upright rows a band at a time. photoHeadOf, photoPixelSize, conversionMemory and sentName read
 * only a file's head or header to tell its format and size.
 */
#include "order/PhotoConversion.h"

#include "common/Error.h"
#include "common/Files.h"
#include "common/FolderSearch.h"
#include "common/Paths.h"

#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

namespace fotozam::order {

using namespace std::literals;

namespace {

// The first bytes that tell a format: HEIF's brands stand in its first box.
constexpr std::size_t kFormatHead = 64;

// Tells the format by the file's leading bytes alone, testing JPEG, PNG, WebP, HEIF, TIFF, BMP and
// GIF in that order; anything else, including fewer than 12 bytes that match none of the short
// prefixes, is NotAPhoto.
PhotoFormat formatOf(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xD8\xFF"))
        return PhotoFormat::Jpeg;
    if (bytes.starts_with("\x89PNG\r\n\x1a\n"))
        return PhotoFormat::Png;
    // The size check comes first because substr(8, 4) throws on fewer than 8 bytes and would
    // compare a shorter piece on 8 to 11.
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
        return PhotoFormat::WebP;
    // A video's box starts alike; libheif tells a still image by its brands.
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp")
        return heif_check_filetype(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()))
                       == heif_filetype_yes_supported
                   ? PhotoFormat::Heif
                   : PhotoFormat::NotAPhoto;
    // The sv literals matter: these prefixes hold a zero byte, and a plain string literal would
    // stop at it and compare only the first three bytes.
    if (bytes.starts_with("II*\0"sv) || bytes.starts_with("MM\0*"sv))
        return PhotoFormat::Tiff;
    if (bytes.starts_with("BM"))
        return PhotoFormat::Bmp;
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
        return PhotoFormat::Gif;
    return PhotoFormat::NotAPhoto;
}

// A file that claims more pixels than any camera's photo is refused before they are held in memory.
void checkPixelCount(int width, int height, const std::string& path)
{
    // The product is taken in 64 bits so that a claim such as 100000 by 100000 (10^10 pixels)
    // cannot wrap an int into a small or negative count; zero and negative sides are refused too.
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMostPhotoPixels)
        throw Error("Photo of " + std::to_string(width) + "x" + std::to_string(height) + " pixels not taken: " + path);
}

// ---- EXIF ----------------------------------------------------------------------------------

// Where the orientation tag's value sits in a TIFF block, with the block's byte order.
struct OrientationField {
    // Byte position, within the TIFF block, of the orientation's two-byte value, which sits inline
    // in its directory entry.
    std::size_t offset = 0;
    // Taken from the block's "II" (little) or "MM" (big) header.
    bool littleEndian = true;
};

// Searches only the first image directory of the block: its offset is read at byte 4, its entry
// count there, then entries of 12 bytes each; every read is bounds-checked, and a block that runs
// out before the tag is found gives none.
std::optional<OrientationField> orientationField(std::string_view tiff)
{
    if (tiff.size() < 8 || !(tiff.starts_with("II*\0"sv) || tiff.starts_with("MM\0*"sv)))
        return std::nullopt;
    const bool little = tiff[0] == 'I';
    const auto byteAt = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(tiff[at])); };
    // Example: little-endian bytes 0x12 0x01 read as 0x0112, the orientation tag; big-endian would
    // need them as 0x01 0x12.
    const auto u16 = [&](std::size_t at) { return little ? byteAt(at) | byteAt(at + 1) << 8 : byteAt(at) << 8 | byteAt(at + 1); };
    const auto u32 = [&](std::size_t at) {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    const std::size_t directory = u32(4);
    // The header test above guarantees at least 8 bytes, so size - 2 cannot wrap; this keeps the
    // two-byte entry count inside the block.
    if (directory > tiff.size() - 2)
        return std::nullopt;
    const std::size_t entries = u16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        // Entry i starts after the 2-byte count: entry 0 at directory + 2, entry 1 at directory +
        // 14.
        const std::size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > tiff.size())
            return std::nullopt;
        constexpr std::uint32_t kOrientationTag = 0x0112;
        constexpr std::uint32_t kShortType = 3;
        // The first orientation entry decides; it must be of type SHORT with a count of at least
        // one, else none is returned rather than searching on.
        if (u16(entry) == kOrientationTag)
            return u16(entry + 2) == kShortType && u32(entry + 4) >= 1 ? std::optional(OrientationField{entry + 8, little})
                                                                      : std::nullopt;
    }
    return std::nullopt;
}

// An EXIF block as files carry it, with or without the "Exif\0\0" of a JPEG's segment.
std::string tiffOf(std::string_view block)
{
    // Only the "Exif" prefix followed by two zero bytes is dropped; a block that begins with the
    // TIFF header is returned as it is, copied into a string the caller owns.
    if (block.starts_with("Exif\0\0"sv))
        block.remove_prefix(6);
    return std::string(block);
}

// ---- Pixels --------------------------------------------------------------------------------

// Pixels as stored, with the turn that shows them upright (an EXIF orientation, 1 to 8): the JPEG
// is written upright from them row by row, with no second copy of the pixels.
struct StoredPhoto {
    DecodedPhoto pixels;
    int orientation = 1;
};

// Orientation 1 and any value outside 1 to 8 leave the pixels as stored.
bool turns(int orientation)
{
    return orientation >= 2 && orientation <= 8;
}

// Rows first to first + count of the upright picture into band (3 bytes a pixel). Column by column:
// a quarter turn then reads each stored row in one short run.
void uprightRows(const DecodedPhoto& photo, int orientation, int first, int count, std::uint8_t* band)
{
    // Orientations 5 to 8 swap the axes: stored 4000 by 3000 with orientation 6 is 3000 wide and
    // 4000 tall upright.
    const int outWidth = orientation >= 5 ? photo.height : photo.width;
    for (int x = 0; x < outWidth; ++x)
        for (int y = 0; y < count; ++y) {
            int sx = 0;
            int sy = 0;
            storedPlace(orientation, photo.width, photo.height, x, first + y, sx, sy);
            // Offsets are computed in size_t so that large pictures do not overflow int
            // arithmetic.
            const auto from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(photo.width) + static_cast<std::size_t>(sx)) * 3;
            std::copy_n(photo.rgb.data() + from, 3, band + (static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth) + static_cast<std::size_t>(x)) * 3);
        }
}

// The upright picture, made anew (for a preview; a JPEG is written from the stored pixels).
DecodedPhoto upright(StoredPhoto stored)
{
    // An unturned picture is moved out as it is, without a copy.
    if (!turns(stored.orientation))
        return std::move(stored.pixels);
    DecodedPhoto out;
    out.width = stored.orientation >= 5 ? stored.pixels.height : stored.pixels.width;
    out.height = stored.orientation >= 5 ? stored.pixels.width : stored.pixels.height;
    // Turning only reorders pixels, so the byte count is the stored one.
    out.rgb.resize(stored.pixels.rgb.size());
    uprightRows(stored.pixels, stored.orientation, 0, out.height, out.rgb.data());
    // The EXIF moves along unchanged; each decoder has already set its orientation to 1.
    out.exif = std::move(stored.pixels.exif);
    return out;
}

// Pixels of 4 bytes (RGBA, not premultiplied) laid on white, as 3 bytes.
std::vector<std::uint8_t> onWhite(const std::uint8_t* rgba, std::size_t pixels, std::size_t stride, int width)
{
    // Composites over white with rounding: each channel becomes (c * a + 255 * (255 - a) + 127) /
    // 255, so black at alpha 128 gives (0 + 32385 + 127) / 255 = 127, and alpha 0 gives white
    // whatever the colour.
    std::vector<std::uint8_t> rgb(pixels * 3);
    const auto rowPixels = static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < pixels; ++i) {
        // stride is the source's bytes per row, which may exceed width * 4; the pixel index is
        // split into row and column to honour it.
        const std::uint8_t* p = rgba + (i / rowPixels) * stride + (i % rowPixels) * 4;
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
    }
    return rgb;
}

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// The pixels, in the colours of source, into sRGB. A profile that is sRGB already, or not of RGB
// colours, changes nothing.
void convertToSrgb(DecodedPhoto& photo, const Profile& source)
{
    // The transform below is built for 8-bit RGB on both sides, so a grey or CMYK profile is
    // passed over rather than misapplied.
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return;
    char description[256] = {};
    // The description is read in English; a name starting with "sRGB" is taken as sRGB already and
    // spares the transform.
    cmsGetProfileInfoASCII(source.get(), cmsInfoDescription, "en", "US", description, sizeof description);
    if (std::string_view(description).starts_with("sRGB"))
        return;
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    // Source and destination share one layout, so the pixels are transformed in place with a
    // perceptual intent.
    cmsHTRANSFORM transform =
        cmsCreateTransform(source.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    // A profile lcms cannot pair with sRGB leaves the colours as decoded rather than failing the
    // photo.
    if (!transform)
        return;
    cmsDoTransform(transform, photo.rgb.data(), photo.rgb.data(),
                   static_cast<cmsUInt32Number>(photo.width) * static_cast<cmsUInt32Number>(photo.height));
    cmsDeleteTransform(transform);
}

// An empty block gives a null profile, which convertToSrgb takes as nothing to convert; bytes lcms
// cannot parse give null too.
Profile iccProfile(std::string_view icc)
{
    if (icc.empty())
        return {nullptr, cmsCloseProfile};
    return {cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())), cmsCloseProfile};
}

// ---- HEIF ----------------------------------------------------------------------------------

void checkHeif(heif_error error, const std::string& path)
{
    if (error.code != heif_error_Ok)
        throw Error("Cannot read HEIF file " + path + ": " + error.message);
}

// The context reads the bytes without copying them, so it depends on them being held here: members
// are destroyed in reverse order, primary first, then context, then bytes.
struct HeifFile {
    HeifFile(const std::string& path, std::string file) : bytes(std::move(file))
    {
        // A function-local static, so heif_init runs once, on the first HEIF file.
        static const bool initialised = (heif_init(nullptr), true);
        (void)initialised;
        checkHeif(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr), path);
        heif_image_handle* handle = nullptr;
        checkHeif(heif_context_get_primary_image_handle(context.get(), &handle), path);
        primary.reset(handle);
    }

    std::string bytes;
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context{heif_context_alloc(), heif_context_free};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> primary{nullptr, heif_image_handle_release};
};

// The colours a HEIF photo's pixels are in: its ICC profile, or a profile made from its colour
// primaries when they are other than sRGB's.
Profile heifProfile(const heif_image_handle* handle)
{
    // An embedded ICC profile takes precedence; nclx primaries are read only without one.
    if (const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle); size > 0) {
        std::string icc(size, '\0');
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return iccProfile(icc);
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {nullptr, cmsCloseProfile};
    const std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> owned(
        nclx, heif_nclx_color_profile_free);
    // BT.709 primaries are sRGB's, and unspecified ones are taken as sRGB, so neither needs a
    // conversion.
    if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5
        || nclx->color_primaries == heif_color_primaries_unspecified)
        return {nullptr, cmsCloseProfile};
    const cmsCIExyY white{nclx->color_primary_white_x, nclx->color_primary_white_y, 1.0};
    const cmsCIExyYTRIPLE primaries{{nclx->color_primary_red_x, nclx->color_primary_red_y, 1.0},
                                    {nclx->color_primary_green_x, nclx->color_primary_green_y, 1.0},
                                    {nclx->color_primary_blue_x, nclx->color_primary_blue_y, 1.0}};
    // The sRGB curve, which phones use with wider primaries; linear where the photo says so.
    const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    // lcms's parametric type 4 takes gamma, a, b, c, d: (a x + b) to the gamma above d, c x below,
    // which these five numbers make the sRGB curve.
    cmsToneCurve* curve = nclx->transfer_characteristics == heif_transfer_characteristic_linear
                              ? cmsBuildGamma(nullptr, 1.0)
                              : cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    // One curve object serves all three channels and is freed once, after the profile is built.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile profile(cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);
    cmsFreeToneCurve(curve);
    return profile;
}

// Only the first Exif metadata item is read; none, a failed read or a block shorter than its
// 4-byte offset gives an empty string.
std::string heifExif(const heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1)
        return {};
    std::string block(heif_image_handle_get_metadata_size(handle, id), '\0');
    if (block.size() < 4 || heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
        return {};
    // The block begins with the offset of its TIFF header, counted after those four bytes.
    const std::size_t offset = static_cast<std::size_t>(static_cast<unsigned char>(block[0])) << 24
                               | static_cast<std::size_t>(static_cast<unsigned char>(block[1])) << 16
                               | static_cast<std::size_t>(static_cast<unsigned char>(block[2])) << 8
                               | static_cast<std::size_t>(static_cast<unsigned char>(block[3]));
    // Example: an offset of 0 puts the TIFF header at byte 4; an offset pointing past the block
    // gives an empty string instead of an out-of-range substr.
    return offset <= block.size() - 4 ? block.substr(4 + offset) : std::string();
}

// previewSide above 0 asks for a preview of at least that long side; 0 always decodes the primary
// image.
StoredPhoto decodeHeif(const std::string& path, std::string bytes, int previewSide)
{
    const HeifFile file(path, std::move(bytes));
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> thumbnail{nullptr, heif_image_handle_release};
    if (previewSide > 0) {
        heif_item_id id = 0;
        heif_image_handle* handle = nullptr;
        if (heif_image_handle_get_list_of_thumbnail_IDs(file.primary.get(), &id, 1) == 1
            && heif_image_handle_get_thumbnail(file.primary.get(), id, &handle).code == heif_error_Ok) {
            thumbnail.reset(handle);
            // A thumbnail smaller than asked is dropped: previewSide 512 with a 320-pixel
            // thumbnail decodes the primary image instead.
            if (std::max(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)) < previewSide)
                thumbnail.reset();
        }
    }
    // Pixels may come from the thumbnail, but the colour profile and EXIF below are always the
    // primary image's.
    heif_image_handle* handle = thumbnail ? thumbnail.get() : file.primary.get();
    checkPixelCount(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle), path);
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    heif_image* decoded = nullptr;
    // Its rotation, mirroring and cropping are applied here.
    checkHeif(heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                                alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr),
              path);
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(decoded, heif_image_release);
    DecodedPhoto photo;
    photo.width = heif_image_get_width(image.get(), heif_channel_interleaved);
    photo.height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || photo.width <= 0 || photo.height <= 0)
        throw Error("Cannot read HEIF file " + path + ": no pixels");
    const auto pixels = static_cast<std::size_t>(photo.width) * static_cast<std::size_t>(photo.height);
    // With alpha the RGBA plane is laid on white; without it RGB rows are copied one by one
    // because the plane's stride may exceed width * 3.
    if (alpha) {
        photo.rgb = onWhite(plane, pixels, static_cast<std::size_t>(stride), photo.width);
    } else {
        photo.rgb.resize(pixels * 3);
        const auto row = static_cast<std::size_t>(photo.width) * 3;
        for (int y = 0; y < photo.height; ++y)
            std::memcpy(photo.rgb.data() + static_cast<std::size_t>(y) * row, plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), row);
    }
    convertToSrgb(photo, heifProfile(file.primary.get()));
    photo.exif = uprightExif(heifExif(file.primary.get()));
    // libheif has turned it already.
    return {std::move(photo), 1};
}

// ---- PNG -----------------------------------------------------------------------------------

// The data of a PNG file's first chunk of type (before its image data); none when it has none.
std::optional<std::string_view> pngChunk(std::string_view file, std::string_view type)
{
    // Chunks are walked from byte 8, past the signature; each takes 12 bytes of length, type and
    // CRC plus its data, and the walk stops at the first IDAT, so chunks after the image data are
    // never seen.
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const auto byteAt = [&](std::size_t i) { return static_cast<std::size_t>(static_cast<unsigned char>(file[i])); };
        const std::size_t length = byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3);
        const std::string_view name = file.substr(at + 4, 4);
        // at + 12 <= size holds here, so the subtraction cannot wrap: a 100-byte file with a chunk
        // at 8 claiming 200 bytes has only 80 left and gives none.
        if (length > file.size() - at - 12 || name == "IDAT")
            return std::nullopt;
        if (name == type)
            return file.substr(at + 8, length);
        at += 12 + length;
    }
    return std::nullopt;
}

// An "iCCP" chunk's profile: a name, a 0 and a method byte, then the profile deflated.
std::string pngIccProfile(std::string_view file)
{
    // The name is skipped up to its zero byte, then one more byte for the method; a chunk too
    // short for both gives an empty profile.
    const auto chunk = pngChunk(file, "iCCP");
    if (!chunk)
        return {};
    const std::size_t nameEnd = chunk->find('\0');
    if (nameEnd == std::string_view::npos || nameEnd + 2 > chunk->size())
        return {};
    const std::string_view deflated = chunk->substr(nameEnd + 2);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    std::string profile;
    // Inflating stops at 16 MiB, at the stream's end or on an error; only a stream that ended
    // yields the profile, so a capped or broken one gives empty.
    constexpr std::size_t kMostProfileBytes = 16 << 20;
    int result = Z_OK;
    while (result == Z_OK && profile.size() < kMostProfileBytes) {
        char buffer[16384];
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        profile.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? profile : std::string();
}

// libpng's simplified API; it returns stored pixels with the eXIf orientation, never turning them
// itself.
StoredPhoto decodePng(const std::string& path, std::string_view file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        throw Error("Cannot read PNG file " + path + ": " + image.message);
    try {
        // Sides are clamped to INT32_MAX before the cast so a huge unsigned width is refused by
        // checkPixelCount instead of turning negative.
        checkPixelCount(static_cast<int>(std::min<png_uint_32>(image.width, INT32_MAX)),
                        static_cast<int>(std::min<png_uint_32>(image.height, INT32_MAX)), path);
    } catch (const Error&) {
        // begin_read has allocated state, which must be freed before the refusal propagates.
        png_image_free(&image);
        throw;
    }
    // 16 bits a channel are sRGB-encoded like 8, as photo editors write them.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    // With an RGB format and a background passed to finish_read below, libpng composites any alpha
    // onto white.
    image.format = PNG_FORMAT_RGB;
    DecodedPhoto photo;
    photo.width = static_cast<int>(image.width);
    photo.height = static_cast<int>(image.height);
    photo.rgb.resize(PNG_IMAGE_SIZE(image));
    const png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, photo.rgb.data(), 0, nullptr)) {
        // The message is copied out of the image before it is freed.
        const std::string message = image.message;
        png_image_free(&image);
        throw Error("Cannot read PNG file " + path + ": " + message);
    }
    convertToSrgb(photo, iccProfile(pngIccProfile(file)));
    const std::string exif = tiffOf(pngChunk(file, "eXIf").value_or(""));
    photo.exif = uprightExif(exif);
    // The orientation is read from the original block, not from photo.exif, where uprightExif has
    // already rewritten it to 1.
    return {std::move(photo), exifOrientation(exif).value_or(1)};
}

// ---- WebP ----------------------------------------------------------------------------------

// A WebP file's ICC profile and EXIF block, each empty when it has none.
std::pair<std::string, std::string> webpProfileAndExif(std::string_view file)
{
    // A WebP that cannot be demuxed yields two empty strings, so no conversion and no orientation
    // follow.
    const WebPData data{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
    const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demux(WebPDemux(&data), WebPDemuxDelete);
    const auto chunk = [&](const char* fourcc) {
        std::string bytes;
        WebPChunkIterator it{};
        if (demux && WebPDemuxGetChunk(demux.get(), fourcc, 1, &it))
            bytes.assign(reinterpret_cast<const char*>(it.chunk.bytes), it.chunk.size);
        WebPDemuxReleaseChunkIterator(&it);
        return bytes;
    };
    return {chunk("ICCP"), tiffOf(chunk("EXIF"))};
}

// An animation's first frame, as RGBA of the canvas's size.
std::vector<std::uint8_t> firstFrameOf(const std::string& path, std::string_view file, int& width, int& height)
{
    // Width and height are overwritten with the canvas size, which can differ from the first
    // frame's bitstream size.
    const WebPData data{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
    WebPAnimDecoderOptions options{};
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                                      WebPAnimDecoderDelete);
    WebPAnimInfo info{};
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info))
        throw Error("Cannot read WebP file " + path);
    width = static_cast<int>(info.canvas_width);
    height = static_cast<int>(info.canvas_height);
    checkPixelCount(width, height, path);
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
        throw Error("Cannot read WebP file " + path);
    // The frame buffer belongs to the decoder, deleted on return, so its pixels are copied out
    // first.
    return {frame, frame + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4};
}

// Pixels of 4 bytes (RGBA) laid on white where they are, as 3 bytes: the buffer keeps its size.
void layOnWhiteInPlace(std::vector<std::uint8_t>& pixels)
{
    // Going forward, each pixel's three output bytes land at or before the bytes just read, never
    // on bytes still to be read, so no second buffer is needed.
    const std::size_t count = pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = pixels.data() + i * 4;
        const unsigned alpha = p[3];
        for (std::size_t c = 0; c < 3; ++c)
            pixels[i * 3 + c] = static_cast<std::uint8_t>((p[c] * alpha + 255 * (255 - alpha) + 127) / 255);
    }
    pixels.resize(count * 3);
}

StoredPhoto decodeWebP(const std::string& path, std::string_view file)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(bytes, file.size(), &features) != VP8_STATUS_OK)
        throw Error("Cannot read WebP file " + path);
    int width = features.width;
    int height = features.height;
    checkPixelCount(width, height, path);
    DecodedPhoto photo;
    // An animation is decoded as its first frame on the canvas, always as RGBA and then laid on
    // white.
    if (features.has_animation) {
        photo.rgb = firstFrameOf(path, file, width, height);
        layOnWhiteInPlace(photo.rgb);
    } else {
        // Decoded into the photo's own buffer: with no alpha straight as RGB, else laid on white there.
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        const int channels = features.has_alpha ? 4 : 3;
        photo.rgb.resize(pixels * static_cast<std::size_t>(channels));
        // Rows are packed: the stride equals the row's bytes, so the buffer holds exactly width *
        // height pixels.
        const int stride = width * channels;
        const bool decoded = features.has_alpha
                                 ? WebPDecodeRGBAInto(bytes, file.size(), photo.rgb.data(), photo.rgb.size(), stride) != nullptr
                                 : WebPDecodeRGBInto(bytes, file.size(), photo.rgb.data(), photo.rgb.size(), stride) != nullptr;
        if (!decoded)
            throw Error("Cannot read WebP file " + path);
        if (features.has_alpha)
            layOnWhiteInPlace(photo.rgb);
    }
    photo.width = width;
    photo.height = height;
    const auto [icc, exif] = webpProfileAndExif(file);
    convertToSrgb(photo, iccProfile(icc));
    photo.exif = uprightExif(exif);
    return {std::move(photo), exifOrientation(exif).value_or(1)};
}

// ---- JPEG ----------------------------------------------------------------------------------

struct JpegErrors {
    // The manager must stay the first member: leaveJpeg casts libjpeg's err pointer back to the
    // whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats libjpeg's message into the struct, then jumps back to the setjmp of the call in
// progress; it never returns to libjpeg.
[[noreturn]] void leaveJpeg(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg's part, apart so that its long jump skips nothing that needs destroying. The output is
// libjpeg's to free with free().
bool compressJpeg(const DecodedPhoto& photo, int orientation, std::uint8_t* band, int quality, const std::string& app1,
                  unsigned char** out, unsigned long* outSize, char* message)
{
    // Returns false with message filled when libjpeg fails; on success out holds size bytes
    // allocated by jpeg_mem_dest.
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveJpeg;
    // setjmp returns nonzero only when leaveJpeg jumps back; the struct is destroyed there, on
    // failure as after finishing.
    if (setjmp(errors.jump)) {
        std::strcpy(message, errors.message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    // A band of upright rows at a time for a turned photo; the stored rows themselves otherwise.
    const bool turned = turns(orientation);
    const bool across = turned && orientation >= 5;
    info.image_width = static_cast<JDIMENSION>(across ? photo.height : photo.width);
    info.image_height = static_cast<JDIMENSION>(across ? photo.width : photo.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE forces baseline quantisation tables, each value kept within 1 to 255.
    jpeg_set_quality(&info, quality, TRUE);
    // Colour kept at every pixel, as in the photo: a print shows what halving it would blur.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    // An EXIF segment comes first after the start of the image, in place of the JFIF one.
    info.write_JFIF_header = app1.empty() ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (!app1.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                          static_cast<unsigned int>(app1.size()));
    const std::size_t row = static_cast<std::size_t>(info.image_width) * 3;
    // Up to 16 rows are handed to libjpeg per call; the band (sized in encodeTurned for 16 rows of
    // the longer side) is refilled before each call.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[16];
        JDIMENSION count = 0;
        for (; count < 16 && info.next_scanline + count < info.image_height; ++count)
            rows[count] = turned ? band + count * row : const_cast<JSAMPLE*>(photo.rgb.data() + (info.next_scanline + count) * row);
        if (turned)
            uprightRows(photo, orientation, static_cast<int>(info.next_scanline), static_cast<int>(count), band);
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// A JPEG's pixels as stored, with its ICC profile and EXIF: libjpeg's part, apart as compressJpeg.
bool decompressJpeg(std::string_view file, const std::string& path, DecodedPhoto& photo, std::string& icc, char* message)
{
    // Fills photo with stored, unturned pixels, icc with any ICC profile and photo.exif with the
    // EXIF block; returns false with message on a libjpeg error.
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveJpeg;
    JOCTET* profile = nullptr;
    if (setjmp(errors.jump)) {
        std::strcpy(message, errors.message);
        std::free(profile);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
    // APP1 (EXIF) and APP2 (ICC) markers are kept whole; jpeg_read_icc_profile below reads the
    // saved APP2 markers.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // libjpeg turns no CMYK into RGB: it comes as CMYK and is turned here.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // The output colour space must be set after reading the header and before start_decompress.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Refused before start_decompress, so an oversized claim never reaches the buffers below.
    checkPixelCount(static_cast<int>(info.image_width), static_cast<int>(info.image_height), path);
    jpeg_start_decompress(&info);
    photo.width = static_cast<int>(info.output_width);
    photo.height = static_cast<int>(info.output_height);
    const auto pixels = static_cast<std::size_t>(photo.width) * static_cast<std::size_t>(photo.height);
    photo.rgb.resize(pixels * 3);
    std::vector<JSAMPLE> cmykRow(cmyk ? static_cast<std::size_t>(photo.width) * 4 : 0);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* rgbRow = photo.rgb.data() + static_cast<std::size_t>(info.output_scanline) * static_cast<std::size_t>(photo.width) * 3;
        JSAMPROW row = cmyk ? cmykRow.data() : rgbRow;
        jpeg_read_scanlines(&info, &row, 1);
        // Adobe's files store CMYK inverted.
        for (std::size_t x = 0; cmyk && x < static_cast<std::size_t>(photo.width); ++x)
            for (std::size_t c = 0; c < 3; ++c) {
                // A simple ink model: (255 - ink) * (255 - black) / 255, so no ink and no black
                // gives 255 and full ink gives 0; with an Adobe marker a stored 255 counts as no
                // ink.
                const int ink = info.saw_Adobe_marker ? 255 - cmykRow[x * 4 + c] : cmykRow[x * 4 + c];
                const int black = info.saw_Adobe_marker ? 255 - cmykRow[x * 4 + 3] : cmykRow[x * 4 + 3];
                rgbRow[x * 3 + c] = static_cast<std::uint8_t>((255 - ink) * (255 - black) / 255);
            }
    }
    unsigned int profileSize = 0;
    // A CMYK profile would not describe the RGB made above, so it is read only for RGB files.
    if (!cmyk && jpeg_read_icc_profile(&info, &profile, &profileSize))
        icc.assign(reinterpret_cast<const char*>(profile), profileSize);
    std::free(profile);
    profile = nullptr;
    // The first APP1 that begins with the "Exif" prefix wins; the prefix is dropped so photo.exif
    // starts at the TIFF header.
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length > 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
            photo.exif.assign(reinterpret_cast<const char*>(marker->data) + 6, marker->data_length - 6);
            break;
        }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// libjpeg's part of jpegHead; a file's first part may end before its header does, which is no
// warning worth printing.
bool readJpegHeader(std::string_view file, PixelSize& stored, std::string& exif)
{
    // Warnings are silenced; an error jumps back and returns false.
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveJpeg;
    errors.manager.output_message = [](j_common_ptr) {};
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
    // Only APP1 markers are saved, so the loop below sees nothing else.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    stored = {static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        if (marker->data_length > 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
            exif.assign(reinterpret_cast<const char*>(marker->data) + 6, marker->data_length - 6);
            break;
        }
    jpeg_destroy_decompress(&info);
    return true;
}

// Returns stored pixels in sRGB with their orientation; libjpeg errors become an Error naming
// path.
StoredPhoto decodeJpeg(const std::string& path, std::string_view file)
{
    StoredPhoto stored;
    std::string icc;
    char message[JMSG_LENGTH_MAX] = {};
    if (!decompressJpeg(file, path, stored.pixels, icc, message))
        throw Error("Cannot read JPEG file " + path + ": " + message);
    convertToSrgb(stored.pixels, iccProfile(icc));
    // The orientation must be read before the next line rewrites it to 1.
    stored.orientation = exifOrientation(stored.pixels.exif).value_or(1);
    stored.pixels.exif = uprightExif(std::move(stored.pixels.exif));
    return stored;
}

} // namespace

// True when the bare file name matches any mask in kSentAsJpegMasks.
bool isSentAsJpeg(std::string_view fileName)
{
    return std::ranges::any_of(kSentAsJpegMasks, [&](std::string_view mask) { return matchesMask(fileName, mask); });
}

namespace {

// The first bytes of a file (kFormatHead unless told); empty when it cannot be read.
std::optional<std::string> headOf(const std::string& path, std::size_t bytes = kFormatHead)
{
    // An Error from opening or reading gives none; a file shorter than asked gives a shorter head,
    // ending at the first read of 0 bytes.
    try {
        FileForReading file(path);
        std::string head(bytes, '\0');
        std::size_t read = 0;
        while (read < head.size())
            if (const std::size_t n = file.read(head.data() + read, head.size() - read))
                read += n;
            else
                break;
        head.resize(read);
        return head;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

namespace {

// The stored pixel size a PNG's or WebP's first bytes give; none for other formats.
std::optional<PixelSize> storedSizeIn(std::string_view head, PhotoFormat format)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(head[i])); };
    PixelSize size;
    switch (format) {
    case PhotoFormat::Png:
        // The IHDR chunk comes first: its width and height, big-endian.
        if (head.size() < 24)
            return std::nullopt;
        // IHDR's width and height follow the 8-byte signature and the chunk's length and type, at
        // bytes 16 and 20; values above INT32_MAX are clamped. This is the stored size, with no
        // EXIF turn applied.
        size.width = static_cast<int>(std::min<std::uint32_t>(byteAt(16) << 24 | byteAt(17) << 16 | byteAt(18) << 8 | byteAt(19), INT32_MAX));
        size.height = static_cast<int>(std::min<std::uint32_t>(byteAt(20) << 24 | byteAt(21) << 16 | byteAt(22) << 8 | byteAt(23), INT32_MAX));
        return size;
    case PhotoFormat::WebP:
        // libwebp reads only the head bytes given here.
        if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), &size.width, &size.height))
            return std::nullopt;
        return size;
    default:
        return std::nullopt;
    }
}

// HEIF, PNG and WebP are always converted; JPEG, TIFF, BMP and GIF never are; for NotAPhoto and
// Unreadable the file name's mask decides.
bool converted(PhotoFormat format, const std::string& path)
{
    switch (format) {
    case PhotoFormat::Heif:
    case PhotoFormat::Png:
    case PhotoFormat::WebP:
        return true;
    case PhotoFormat::Jpeg:
    case PhotoFormat::Tiff:
    case PhotoFormat::Bmp:
    case PhotoFormat::Gif:
        return false;
    case PhotoFormat::NotAPhoto:
    case PhotoFormat::Unreadable:
        break;
    }
    // A phone photo's name on bytes that are no photo: its conversion names it before the server does.
    return isSentAsJpeg(fileNamePart(path));
}

} // namespace

// Unreadable when the head cannot be read; the size is set only for PNG and WebP.
PhotoHead photoHeadOf(const std::string& path)
{
    const std::optional<std::string> head = headOf(path);
    if (!head)
        return {PhotoFormat::Unreadable, std::nullopt};
    const PhotoFormat format = formatOf(*head);
    return {format, storedSizeIn(*head, format)};
}

// An estimate of the peak bytes converting the photo takes: its file size plus a per-pixel cost by
// format. Example: a 3 MB HEIF of 12 million pixels gives 3e6 + 9 * 12e6, about 111 MB. None for a
// missing file, for other formats or for an unknown size.
std::optional<std::uint64_t> conversionMemory(const std::string& path)
{
    const std::optional<FileState> file = fileState(path);
    const PhotoHead head = photoHeadOf(path);
    if (!file)
        return std::nullopt;
    // Bytes a pixel at the busiest moment: libheif's planes, its RGB and its turned copy, then ours;
    // a PNG's or WebP's RGBA or RGB; and the JPEG made of them.
    std::uint64_t perPixel = 0;
    std::optional<PixelSize> size = head.stored;
    switch (head.format) {
    case PhotoFormat::Heif:
        perPixel = 9;
        // The head gives no size for HEIF or JPEG, so it is read from the file's header, already
        // turned upright.
        size = photoPixelSize(path);
        break;
    case PhotoFormat::Png:
    case PhotoFormat::WebP:
        perPixel = 5;
        break;
    case PhotoFormat::Jpeg:
        // Laid on white: its pixels, turned upright, and the sheet; a cut's coefficients take less.
        perPixel = 10;
        size = photoPixelSize(path);
        break;
    default:
        return std::nullopt;
    }
    if (!size || size->width <= 0 || size->height <= 0)
        return std::nullopt;
    return file->size + perPixel * static_cast<std::uint64_t>(size->width) * static_cast<std::uint64_t>(size->height);
}

PhotoFormat photoFormatOf(const std::string& path)
{
    return photoHeadOf(path).format;
}

bool convertedToJpeg(const std::string& path)
{
    return converted(photoFormatOf(path), path);
}

// The name gets ".jpg" in place of its last extension when the photo is converted, or when its
// mask says JPEG and the bytes are JPEG: "IMG_1.HEIC" becomes "IMG_1.jpg"; a name with no dot
// keeps all of it, as "photo" becomes "photo.jpg".
std::string sentName(std::string_view name, const std::string& path)
{
    const PhotoFormat format = photoFormatOf(path);
    const bool jpeg = converted(format, path) || (isSentAsJpeg(name) && format == PhotoFormat::Jpeg);
    return jpeg ? std::string(name.substr(0, name.rfind('.'))) + ".jpg" : std::string(name);
}

namespace {

// The whole file is read and its first kFormatHead bytes decide the decoder; TIFF, BMP, GIF and
// anything else end in the Error below.
StoredPhoto decodeStored(const std::string& path, int previewSide)
{
    std::string file = wholeFile(path);
    switch (formatOf(std::string_view(file).substr(0, kFormatHead))) {
    case PhotoFormat::Heif:
        return decodeHeif(path, std::move(file), previewSide);
    case PhotoFormat::Png:
        return decodePng(path, file);
    case PhotoFormat::WebP:
        return decodeWebP(path, file);
    case PhotoFormat::Jpeg:
        return decodeJpeg(path, file);
    default:
        break;
    }
    throw Error("Not a JPEG, HEIF, PNG or WebP file: " + path);
}

// The JPEG of the pixels turned upright as orientation says.
std::string encodeTurned(const DecodedPhoto& photo, int orientation, int quality)
{
    // A segment holds at most 65533 bytes: a larger EXIF block (a big maker note) is left out.
    constexpr std::size_t kMostSegmentBytes = 65533;
    std::string app1 = photo.exif.empty() ? std::string() : "Exif\0\0"s + photo.exif;
    if (app1.size() > kMostSegmentBytes)
        app1.clear();
    // A band is needed only for a turned photo: 16 rows of the longer side hold 16 upright rows
    // whichever way it turns.
    std::vector<std::uint8_t> band(turns(orientation) ? static_cast<std::size_t>(std::max(photo.width, photo.height)) * 3 * 16 : 0);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    // Quality is clamped: 0 is written as 1 and 120 as 100.
    const bool made = compressJpeg(photo, orientation, band.data(), std::clamp(quality, 1, 100), app1, &out, &size, message);
    // The output is owned before the check, so it is freed on failure as well as after the copy
    // below.
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(out, std::free);
    if (!made)
        throw Error(std::string("Cannot make a JPEG: ") + message);
    return std::string(reinterpret_cast<const char*>(out), size);
}

} // namespace

// Previews and views come from here; the turned copy costs a second buffer of the pixels.
DecodedPhoto decodePhoto(const std::string& path, int previewSide)
{
    return upright(decodeStored(path, previewSide));
}

// Upright size without decoding the pixels: orientations 5 to 8 swap width and height. Errors
// reading the file give none.
std::optional<PixelSize> photoPixelSize(const std::string& path)
{
    // A JPEG's header (its EXIF, its size) stands in its first kilobytes nearly always.
    constexpr std::size_t kJpegHead = 256 * 1024;
    // The quick path reads only 256 KiB; if the JPEG's header lies beyond it, jpegHead fails and
    // the whole file is read below.
    if (const std::optional<std::string> head = headOf(path, kJpegHead); head && formatOf(std::string_view(*head).substr(0, kFormatHead)) == PhotoFormat::Jpeg)
        if (const std::optional<JpegHead> jpeg = jpegHead(*head))
            return jpeg->orientation >= 5 ? PixelSize{jpeg->stored.height, jpeg->stored.width} : jpeg->stored;
    try {
        std::string file = wholeFile(path);
        switch (formatOf(std::string_view(file).substr(0, kFormatHead))) {
        case PhotoFormat::Heif: {
            // The whole HEIF file is parsed into a context, but no pixels are decoded.
            const HeifFile heif(path, std::move(file));
            // The handle's size has the rotation and cropping applied.
            return PixelSize{heif_image_handle_get_width(heif.primary.get()), heif_image_handle_get_height(heif.primary.get())};
        }
        case PhotoFormat::Png: {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
                return std::nullopt;
            PixelSize size{static_cast<int>(image.width), static_cast<int>(image.height)};
            png_image_free(&image);
            // The eXIf orientation is applied to the IHDR size, as decodePng applies it when
            // writing the JPEG.
            if (exifOrientation(tiffOf(pngChunk(file, "eXIf").value_or(""))).value_or(1) >= 5)
                std::swap(size.width, size.height);
            return size;
        }
        case PhotoFormat::Jpeg: {
            const std::optional<JpegHead> head = jpegHead(file);
            if (!head)
                return std::nullopt;
            return head->orientation >= 5 ? PixelSize{head->stored.height, head->stored.width} : head->stored;
        }
        case PhotoFormat::WebP: {
            PixelSize size;
            if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &size.width, &size.height))
                return std::nullopt;
            if (exifOrientation(webpProfileAndExif(file).second).value_or(1) >= 5)
                std::swap(size.width, size.height);
            return size;
        }
        default:
            break;
        }
    } catch (const Error&) {
    }
    return std::nullopt;
}

// Takes the pixels as already upright: orientation 1 turns nothing.
std::string encodeJpeg(const DecodedPhoto& photo, int quality)
{
    return encodeTurned(photo, 1, quality);
}

// Stored pixels with the decoder's orientation, written upright at quality 95 without a turned
// copy in memory.
std::string jpegFromPhoto(const std::string& path)
{
    const StoredPhoto stored = decodeStored(path, 0);
    return encodeTurned(stored.pixels, stored.orientation, 95);
}

// None when libjpeg cannot read a header; an EXIF without a usable orientation gives 1.
std::optional<JpegHead> jpegHead(std::string_view file)
{
    JpegHead head;
    std::string exif;
    if (!readJpegHeader(file, head.stored, exif))
        return std::nullopt;
    head.orientation = exifOrientation(exif).value_or(1);
    return head;
}

// Maps an upright pixel (x, y) to its stored place, w and h being the stored size. Example:
// orientation 6 on stored 4000 by 3000 maps upright (0, 0) to stored (0, 2999). Orientation 1 and
// unknown values map each place to itself.
void storedPlace(int orientation, int w, int h, int x, int y, int& sx, int& sy)
{
    sx = x;
    sy = y;
    switch (orientation) {
    case 2: sx = w - 1 - x; break;
    case 3: sx = w - 1 - x; sy = h - 1 - y; break;
    case 4: sy = h - 1 - y; break;
    case 5: sx = y; sy = x; break;
    case 6: sx = y; sy = h - 1 - x; break;
    case 7: sx = w - 1 - y; sy = h - 1 - x; break;
    case 8: sx = w - 1 - y; sy = x; break;
    default: break;
    }
}

std::optional<int> exifOrientation(std::string_view tiff)
{
    const auto field = orientationField(tiff);
    if (!field)
        return std::nullopt;
    // The SHORT's two bytes are taken in the block's byte order: the low byte is first when
    // little-endian, second when big-endian.
    const auto lo = static_cast<unsigned char>(tiff[field->offset + (field->littleEndian ? 0 : 1)]);
    const auto hi = static_cast<unsigned char>(tiff[field->offset + (field->littleEndian ? 1 : 0)]);
    const int value = hi << 8 | lo;
    // Values outside 1 to 8 count as no orientation, and callers then use 1.
    return value >= 1 && value <= 8 ? std::optional(value) : std::nullopt;
}

// Writes the value 1 in the block's byte order (bytes 01 00 little-endian, 00 01 big-endian); a
// block without a usable orientation entry is returned unchanged.
std::string uprightExif(std::string tiff)
{
    if (const auto field = orientationField(tiff)) {
        tiff[field->offset] = field->littleEndian ? '\1' : '\0';
        tiff[field->offset + 1] = field->littleEndian ? '\0' : '\1';
    }
    return tiff;
}

} // namespace fotozam::order
