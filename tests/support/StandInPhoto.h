#pragma once

// A photo where a test needs no pixels: bytes the program takes for a JPEG by how they start (a
// JPEG's first marker), as it takes every file for what its bytes are.

#include <string>
#include <string_view>

namespace fotozam::test {

inline std::string standInJpeg(std::string_view body = "JPEG")
{
    return "\xFF\xD8\xFF" + std::string(body);
}

} // namespace fotozam::test
