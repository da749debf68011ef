#include "common/FolderSearch.h"

#include "support/SpecialFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam {
namespace {

TEST(FolderSearch, MatchesMasksWholeAndWithoutLetterCase)
{
    struct Case {
        std::string name, mask;
        bool matches;
    };
    const Case cases[] = {
        {"a.jpg", "*.jpg", true},        {"A.JPG", "*.jpg", true},       {"łąka.JPG", "*.jpg", true},
        {"x.jpeg", "*.jpg", false},      {"x.tiff", "*.tif", false},     {"x.jpg.bak", "*.jpg", false},
        {".jpg", "*.jpg", true},         {"a.b.jpg", "*.jpg", true},     {"ab", "a?", true},
        {"a", "a?", false},              {"ŻÓŁW.gif", "żółw.*", true},   {"xyz", "*", true},
        {"aXbXc", "a*b*c", true},        {"aXbX", "a*b*c", false},       {"", "*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

// Regression: a sub-directory "dir.jpg" left an empty file on the server and stopped the order, and
// a named pipe "pipe.jpg" made sending wait for ever.
TEST(FolderSearch, FindsTheMatchingFilesOfOneFolderInNameOrder)
{
    test::TempFolder folder;
    // A pipe and links where the system keeps them in folders (not on Windows).
    const bool pipesAndLinks = test::makeNamedPipe(folder.file("pipe.jpg"));
    if (pipesAndLinks) {
        std::filesystem::create_symlink(folder.file("b.jpg"), folder.file("link.jpg"));
        std::filesystem::create_symlink(folder.file("brak.jpg"), folder.file("zepsuty.jpg"));
    }
    for (const char* name : {"b.jpg", "A.JPG", "c.jpeg", ".ukryte.jpg", "zdjecia.jpg/", "inne/d.jpg", "e.png"}) {
        const std::string path = folder.file(name);
        if (path.back() == '/')
            std::filesystem::create_directories(path);
        else {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            test::writeFile(path, "x");
        }
    }
    std::vector<std::string> expected = {".ukryte.jpg", "A.JPG", "b.jpg"};
    if (pipesAndLinks)
        expected.push_back("link.jpg");
    EXPECT_EQ(findFiles(folder.path() + "/", "*.jpg"), expected);
    EXPECT_TRUE(findFiles(folder.file("brak"), "*.jpg").empty());
}

} // namespace
} // namespace fotozam
