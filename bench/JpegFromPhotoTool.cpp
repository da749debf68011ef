// Makes a phone photo into the JPEG the program sends: "jpeg_from_photo_tool PHOTO OUT.jpg"; or
// writes a phone photo of the given size, a photo-like picture with fine grain so that it compresses
// as a camera's does, in the format its name ends in (.heic, .png or .webp):
// "jpeg_from_photo_tool --make WIDTH HEIGHT OUT".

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
                                                                              : fotozam::test::heicFile(pixels));
            return 0;
        }
        if (argc != 3) {
            std::cerr << "usage: jpeg_from_photo_tool PHOTO OUT.jpg | --make WIDTH HEIGHT OUT.heic|.png|.webp\n";
            return 2;
        }
        std::ofstream(argv[2], std::ios::binary) << fotozam::order::jpegFromPhoto(argv[1]);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
