// Makes a phone photo into the JPEG the program sends: "jpeg_from_photo_tool PHOTO OUT.jpg"; or
// writes a HEIC of the given size to convert, a photo-like picture with fine grain so that it
// compresses as a camera's does: "jpeg_from_photo_tool --make-heic WIDTH HEIGHT OUT.heic".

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
        if (first == "--make-heic" && argc == 5) {
            fotozam::test::Pixels pixels = fotozam::test::photoPattern(std::atoi(argv[2]), std::atoi(argv[3]));
            std::minstd_rand grain(1);
            for (std::uint8_t& channel : pixels.rgb)
                channel = static_cast<std::uint8_t>(std::clamp(channel + static_cast<int>(grain() % 17) - 8, 0, 255));
            std::ofstream(argv[4], std::ios::binary) << fotozam::test::heicFile(pixels);
            return 0;
        }
        if (argc != 3) {
            std::cerr << "usage: jpeg_from_photo_tool PHOTO OUT.jpg | --make-heic WIDTH HEIGHT OUT.heic\n";
            return 2;
        }
        std::ofstream(argv[2], std::ios::binary) << fotozam::order::jpegFromPhoto(argv[1]);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
