// Makes a phone photo into the JPEG the program sends: "jpeg_from_photo_tool PHOTO OUT.jpg"; cuts
// a JPEG to a frame as a filled paper's is cut: "jpeg_from_photo_tool --cut X Y WIDTH HEIGHT PHOTO
// OUT.jpg"; or writes a photo of the given size, a photo-like picture with fine grain so that it
// compresses as a camera's does, in the format its name ends in (.heic, .png, .webp or .jpg):
// "jpeg_from_photo_tool --make WIDTH HEIGHT OUT".

#include "common/Files.h"
#include "order/PaperFit.h"
#include "order/PhotoConversion.h"
#include "support/PhoneImages.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    try {
        const std::string first = argc > 1 ? argv[1] : "";
        if (first == "--make" && argc == 5) {
            fotozam::test::Pixels pixels = fotozam::test::photoPattern(std::atoi(argv[2]), std::atoi(argv[3]));
            std::minstd_rand grain(1);
            for (std::uint8_t& channel : pixels.rgb)
                channel = static_cast<std::uint8_t>(std::clamp(channel + static_cast<int>(grain() % 17) - 8, 0, 255));
            const std::string out = argv[4];
            std::ofstream(out, std::ios::binary) << (out.ends_with(".png")    ? fotozam::test::pngFile(pixels)
                                                     : out.ends_with(".webp") ? fotozam::test::webpFile(pixels)
                                                     : out.ends_with(".jpg")  ? fotozam::test::jpegFile(pixels)
                                                                              : fotozam::test::heicFile(pixels));
            return 0;
        }
        if (first == "--cut" && argc == 8) {
            const fotozam::order::Frame frame{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
            std::ofstream(argv[7], std::ios::binary) << fotozam::order::cutJpeg(fotozam::wholeFile(argv[6]), frame, argv[6]);
            return 0;
        }
        if (argc != 3) {
            std::cerr << "usage: jpeg_from_photo_tool PHOTO OUT.jpg | --cut X Y WIDTH HEIGHT PHOTO.jpg OUT.jpg"
                         " | --make WIDTH HEIGHT OUT.heic|.png|.webp|.jpg\n";
            return 2;
        }
        std::ofstream(argv[2], std::ios::binary) << fotozam::order::jpegFromPhoto(argv[1]);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
