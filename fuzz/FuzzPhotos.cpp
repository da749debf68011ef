// Photo files in the formats the program makes into JPEG: any bytes, read as a HEIF, PNG or WebP file
// (the first byte picks which, so every format's reader sees damaged files of its own kind), either
// decode into whole pixels or fail cleanly; an EXIF block of any bytes reads an orientation or none
// and comes back upright at its own length.

#include "common/Error.h"
#include "order/PhotoConversion.h"
#include "support/PhoneImages.h"

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto orientation = fotozam::order::exifOrientation(bytes); orientation && (*orientation < 1 || *orientation > 8))
        __builtin_trap();
    if (fotozam::order::uprightExif(bytes).size() != bytes.size())
        __builtin_trap();

    static const std::string heads[] = {std::string("\0\0\0\x1c" "ftypheic", 12), "\x89PNG\r\n\x1a\n", "RIFF\0\0\0\0WEBP"};
    static const std::string path = "/tmp/fotozam-fuzz-photo-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << (size > 0 ? heads[data[0] % 3] : "") + bytes.substr(size > 0 ? 1 : 0);
    try {
        const fotozam::order::DecodedPhoto photo = fotozam::order::decodePhoto(path, data[0] & 4 ? 256 : 0);
        if (photo.rgb.size() != static_cast<std::size_t>(photo.width) * static_cast<std::size_t>(photo.height) * 3)
            __builtin_trap();
        (void)fotozam::order::encodeJpeg(photo, 95);
    } catch (const fotozam::Error&) {
    }
    (void)fotozam::order::photoPixelSize(path);
    return 0;
}
