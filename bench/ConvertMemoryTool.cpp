// The memory an order's phone photos take while their JPEGs are made, as the program makes them
// (every processor at once, within the conversions' memory budget):
// "convert_memory_tool PHOTO…" prints "peak-rss-mib: N" for the whole process. And the photos it is
// measured on, large and quick to write (a smooth picture, one colour a region), with an EXIF
// orientation: "convert_memory_tool --make WIDTH HEIGHT ORIENTATION OUT.webp|OUT.heic".

#include "transmission/JpegCopies.h"

#include <cstdio>

#include "support/PhoneImages.h"
#include "support/RecordingProgress.h"
#include "support/TempFolder.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include <sys/resource.h>

namespace {

using fotozam::test::Pixels;

Pixels smooth(int width, int height)
{
    Pixels pixels{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
            p[0] = x < width / 2 ? 200 : 40;
            p[1] = y < height / 2 ? 180 : 60;
            p[2] = 120;
        }
    return pixels;
}

// Lossless at the quickest setting: a smooth picture of any size takes seconds and a few bytes.
std::string quickWebp(const Pixels& pixels, int orientation)
{
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.method = 0;
    config.quality = 0;
    WebPPicture picture = fotozam::test::webpPicture(pixels);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture))
        throw std::runtime_error("WebP encoding failed");
    WebPPictureFree(&picture);
    const std::string image(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPMemoryWriterClear(&writer);
    const std::string exif = fotozam::test::exifBlock(orientation);
    WebPMux* mux = WebPMuxNew();
    const WebPData imageData{reinterpret_cast<const std::uint8_t*>(image.data()), image.size()};
    const WebPData exifData{reinterpret_cast<const std::uint8_t*>(exif.data()), exif.size()};
    WebPMuxSetImage(mux, &imageData, 1);
    WebPMuxSetChunk(mux, "EXIF", &exifData, 1);
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    std::string bytes(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return bytes;
}

long peakResidentMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string first = argc > 1 ? argv[1] : "";
        if (first == "--make" && argc == 6) {
            const Pixels pixels = smooth(std::atoi(argv[2]), std::atoi(argv[3]));
            const int orientation = std::atoi(argv[4]);
            const std::string out = argv[5];
            fotozam::test::Extras extras;
            extras.heifOrientation = orientation;
            std::ofstream(out, std::ios::binary) << (out.ends_with(".webp") ? quickWebp(pixels, orientation)
                                                                            : fotozam::test::heicFile(pixels, extras));
            return 0;
        }
        if (argc < 2) {
            std::cerr << "usage: convert_memory_tool PHOTO… | --make WIDTH HEIGHT ORIENTATION OUT.webp|OUT.heic\n";
            return 2;
        }
        fotozam::transmission::OrderJournal journal;
        journal.stem = "2026_12_14_10_00_00";
        for (int i = 1; i < argc; ++i)
            journal.photos.push_back({.path = argv[i], .directory = "", .name = "p" + std::to_string(i) + ".jpg"});
        fotozam::test::TempFolder folder;
        fotozam::transmission::JpegCopies copies(folder.path() + "/", journal);
        fotozam::test::RecordingProgress progress;
        if (!copies.prepare(progress)) {
            std::cerr << (progress.details.empty() ? "the copies failed" : progress.details.back()) << "\n";
            return 1;
        }
        std::cout << "peak-rss-mib: " << peakResidentMiB() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
