#pragma once

// Photos as phones and screenshots make them (HEIC, PNG, WebP), written in the tests from known
// pixels: with an EXIF block, an orientation and an ICC profile where a case needs them.

#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace fotozam::test {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// A picture like a photo's: smooth gradients, a quarter of each colour so that a turn or a mirror
// shows, and a bright patch near the top left corner.
inline Pixels photoPattern(int width, int height)
{
    Pixels pixels{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels.rgb[static_cast<std::size_t>((y * width + x) * 3)];
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const int shade = 60 + 120 * (x % (width / 2 + 1)) / (width / 2 + 1);
            p[0] = static_cast<std::uint8_t>(!right && !bottom ? 200 : shade / 3);
            p[1] = static_cast<std::uint8_t>(right && !bottom ? 190 : shade / 2);
            p[2] = static_cast<std::uint8_t>(bottom ? 180 + (y % 40) : shade / 4);
            if (x < width / 8 && y < height / 8)
                p[0] = p[1] = p[2] = 250;
        }
    }
    return pixels;
}

// Peak signal to noise ratio of two pictures of one size, in dB; 99 for equal ones.
inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        squares += (a[i] - b[i]) * (a[i] - b[i]);
    if (squares == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(a.size())));
}

// A little-endian TIFF block with an orientation, a camera model and a date of taking.
inline std::string exifBlock(int orientation, const std::string& model = "Telefon X",
                             const std::string& taken = "2026:07:14 10:20:30")
{
    std::string tiff("II*\0\x08\0\0\0", 8);
    const auto u16 = [&](unsigned value) { tiff += char(value & 0xFF), tiff += char(value >> 8); };
    const auto u32 = [&](unsigned value) { u16(value & 0xFFFF), u16(value >> 16); };
    const unsigned entries = 3;
    const unsigned dataAt = 8 + 2 + entries * 12 + 4;
    const std::string modelText = model + '\0';
    const std::string takenText = taken + '\0';
    u16(entries);
    u16(0x0110), u16(2), u32(static_cast<unsigned>(modelText.size())), u32(dataAt);
    u16(0x0112), u16(3), u32(1), u16(static_cast<unsigned>(orientation)), u16(0);
    u16(0x0132), u16(2), u32(static_cast<unsigned>(takenText.size())), u32(dataAt + static_cast<unsigned>(modelText.size()));
    u32(0);
    return tiff + modelText + takenText;
}

// An ICC profile of Display P3 (the colours of most phones' screens and cameras).
inline std::string displayP3Profile()
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number curve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* tone = cmsBuildParametricToneCurve(nullptr, 4, curve);
    cmsToneCurve* tones[3] = {tone, tone, tone};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, tones);
    cmsFreeToneCurve(tone);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The pixels in sRGB of pixels in Display P3, as a colour-managed reader shows them.
inline Pixels displayP3ToSrgb(Pixels pixels)
{
    const std::string icc = displayP3Profile();
    cmsHPROFILE p3 = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(p3, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsDoTransform(transform, pixels.rgb.data(), pixels.rgb.data(), static_cast<cmsUInt32Number>(pixels.width * pixels.height));
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(p3);
    return pixels;
}

struct Extras {
    std::string exif;  // a TIFF block
    std::string icc;
    int heifOrientation = 1;  // the turn a HEIF file stores in its boxes (EXIF orientation numbers)
};

inline std::string heicFile(const Pixels& pixels, const Extras& extras = {})
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(pixels.width, pixels.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, pixels.width, pixels.height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(plane + y * stride, &pixels.rgb[static_cast<std::size_t>(y * pixels.width * 3)], static_cast<std::size_t>(pixels.width * 3));
    if (!extras.icc.empty())
        heif_image_set_raw_color_profile(image, "prof", extras.icc.data(), extras.icc.size());
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(extras.heifOrientation);
    heif_image_handle* handle = nullptr;
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, &handle);
    if (encoded.code != heif_error_Ok)
        throw std::runtime_error(encoded.message);
    if (!extras.exif.empty()) {
        // HEIF keeps the block behind a 4-byte offset of its TIFF header, here "Exif\0\0" long.
        const std::string block = std::string("\0\0\0\x06" "Exif\0\0", 10) + extras.exif;
        heif_context_add_exif_metadata(context, handle, block.data(), static_cast<int>(block.size()));
    }
    heif_encoding_options_free(options);
    std::string bytes;
    heif_writer writer{1, [](heif_context*, const void* data, std::size_t size, void* out) {
                           static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
                       }};
    heif_context_write(context, &writer, &bytes);
    heif_image_handle_release(handle);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

inline std::string pngChunk(const std::string& type, const std::string& data)
{
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char((data.size() >> shift) & 0xFF);
    const std::string body = type + data;
    chunk += body;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char((crc >> shift) & 0xFF);
    return chunk;
}

// A PNG of the pixels with an alpha of alpha everywhere (255: none), and the extras' chunks.
inline std::string pngFile(const Pixels& pixels, const Extras& extras = {}, int alpha = 255)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = alpha == 255 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> data;
    if (alpha == 255) {
        data = pixels.rgb;
    } else {
        for (std::size_t i = 0; i < pixels.rgb.size(); i += 3)
            data.insert(data.end(), {pixels.rgb[i], pixels.rgb[i + 1], pixels.rgb[i + 2], static_cast<std::uint8_t>(alpha)});
    }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, data.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, data.data(), 0, nullptr);
    bytes.resize(size);
    // The extras go right after the header chunk (8 bytes of signature, 25 of IHDR).
    std::string chunks;
    if (!extras.icc.empty()) {
        uLongf deflatedSize = compressBound(static_cast<uLong>(extras.icc.size()));
        std::string deflated(deflatedSize, '\0');
        compress(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize, reinterpret_cast<const Bytef*>(extras.icc.data()),
                 static_cast<uLong>(extras.icc.size()));
        deflated.resize(deflatedSize);
        chunks += pngChunk("iCCP", std::string("P3\0\0", 4) + deflated);
    }
    if (!extras.exif.empty())
        chunks += pngChunk("eXIf", extras.exif);
    bytes.insert(33, chunks);
    return bytes;
}

// A lossless WebP of the pixels, with the extras' chunks.
inline std::string webpFile(const Pixels& pixels, const Extras& extras = {})
{
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGB(pixels.rgb.data(), pixels.width, pixels.height, pixels.width * 3, &encoded);
    std::string bytes(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);
    if (extras.exif.empty() && extras.icc.empty())
        return bytes;
    WebPMux* mux = WebPMuxNew();
    const WebPData image{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPMuxSetImage(mux, &image, 1);
    const WebPData exif{reinterpret_cast<const std::uint8_t*>(extras.exif.data()), extras.exif.size()};
    const WebPData icc{reinterpret_cast<const std::uint8_t*>(extras.icc.data()), extras.icc.size()};
    if (!extras.exif.empty())
        WebPMuxSetChunk(mux, "EXIF", &exif, 1);
    if (!extras.icc.empty())
        WebPMuxSetChunk(mux, "ICCP", &icc, 1);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    std::string withChunks(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return withChunks;
}

// The pixels as libwebp's encoders take them; the caller frees it (WebPPictureFree).
inline WebPPicture webpPicture(const Pixels& pixels)
{
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = pixels.width;
    picture.height = pixels.height;
    WebPPictureImportRGB(&picture, pixels.rgb.data(), pixels.width * 3);
    return picture;
}

// A lossless animated WebP of the frames (of one size), each shown 100 ms.
inline std::string animatedWebpFile(const std::vector<Pixels>& frames)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames.front().width, frames.front().height, &options);
    int timestamp = 0;
    for (const Pixels& frame : frames) {
        WebPPicture picture = webpPicture(frame);
        WebPConfig config;
        WebPConfigInit(&config);
        config.lossless = 1;
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData assembled;
    WebPDataInit(&assembled);
    WebPAnimEncoderAssemble(encoder, &assembled);
    std::string bytes(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// A camera's JPEG of the pixels: colour sampled as cameras do (2x2: blocks of 16x16 pixels; 1x1:
// 8x8), with the extras' EXIF block and ICC profile.
inline std::string jpegFile(const Pixels& pixels, const Extras& extras = {}, int sampling = 2, int quality = 90)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = sampling;
    jpeg_start_compress(&info, TRUE);
    if (!extras.exif.empty()) {
        const std::string app1 = std::string("Exif\0\0", 6) + extras.exif;
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()), static_cast<unsigned>(app1.size()));
    }
    if (!extras.icc.empty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(extras.icc.data()), static_cast<unsigned>(extras.icc.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(&pixels.rgb[static_cast<std::size_t>(info.next_scanline) * info.image_width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

struct DecodedJpeg {
    Pixels pixels;
    std::string exif;  // the TIFF block of its APP1 segment, if any
};

struct JpegReadErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Reads a JPEG's pixels and EXIF as any viewer would (blockwise: each colour sample spread over its
// block without blending in the neighbours', so that a cut's pixels can equal its original's); throws
// for one that is not whole.
inline DecodedJpeg readJpeg(const std::string& bytes, bool blockwise = false)
{
    DecodedJpeg out;
    jpeg_decompress_struct info{};
    JpegReadErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<JpegReadErrors*>(common->err)->jump, 1); };
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        throw std::runtime_error("not a whole JPEG");
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.do_fancy_upsampling = blockwise ? FALSE : TRUE;
    jpeg_start_decompress(&info);
    out.pixels.width = static_cast<int>(info.output_width);
    out.pixels.height = static_cast<int>(info.output_height);
    out.pixels.rgb.resize(static_cast<std::size_t>(out.pixels.width * out.pixels.height * 3));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out.pixels.rgb[static_cast<std::size_t>(info.output_scanline) * info.output_width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        if (marker->data_length > 6 && std::memcmp(marker->data, "Exif\0\0", 6) == 0)
            out.exif.assign(reinterpret_cast<const char*>(marker->data) + 6, marker->data_length - 6);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

} // namespace fotozam::test
