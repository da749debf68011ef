#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it at the end.

#include "common/Files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace fotozam::test {

class TempFolder {
public:
    // Made by this test alone: a name taken already is passed over.
    TempFolder()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() / ("fotozam-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_))
                return;
        }
        throw std::runtime_error("no temporary folder");
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The full path of a file in the folder, in the system's own form ("sub/a.jpg" gives "…\\sub\\a.jpg"
    // on Windows).
    std::string file(const std::string& name) const { return utf8Of((path_ / pathOf(name)).make_preferred()); }
    std::string path() const { return utf8Of(path_); }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(pathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(pathOf(path), std::ios::binary) << bytes;
}

} // namespace fotozam::test
