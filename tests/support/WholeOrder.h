#pragma once

// A whole order sent through the real upload sequence and checked on the server's disk: three
// loose photos (one of them empty, one of 3 MiB) and a folder of two.

#include "support/FixedClock.h"
#include "support/RecordingProgress.h"
#include "support/TempFolder.h"
#include "transmission/UploadSequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fotozam::test {

// Sends the photos as order says (its programDir is replaced by a folder of the test's own) and
// expects each of them, byte for byte, and the description under serverRoot.
inline void expectAWholeOrderArrives(transmission::Order order, const std::string& serverRoot)
{
    TempFolder folder;
    order.programDir = folder.path() + "/";
    std::filesystem::create_directory(folder.file("Wakacje"));
    const std::pair<std::string, std::string> files[] = {{"a.jpg", std::string(3 << 20, 'a')}, {"b.jpg", "JPEG"},
                                                         {"pusty.jpg", ""}, {"Wakacje/c.jpg", std::string(70000, 'c')},
                                                         {"Wakacje/d.jpg", "DDDD"}};
    order::PhotoList photos;
    for (const auto& [name, bytes] : files) {
        writeFile(folder.file(name), bytes);
        photos.append();
        photos.setPlik(folder.file(name));
        photos.setNazwa(std::filesystem::path(name).filename().string());
        if (name.find('/') != std::string::npos)
            photos.setKat(folder.file("Wakacje/"));
        photos.setIlosc(1);
        photos.post();
    }
    const FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    Regional formats = Regional::polish();
    RecordingProgress progress;
    EXPECT_TRUE(transmission::SendOrder(order, photos, clock, formats, progress));
    ASSERT_TRUE(progress.failures().empty()) << progress.failures().front() << "\n" << progress.details.front();

    const std::string orderDirectory = serverRoot + "/2026_12_09_09_05_07_Jan_Kowalski/";
    std::string folderDirectory;
    for (const auto& entry : std::filesystem::directory_iterator(orderDirectory))
        if (entry.is_directory())
            folderDirectory = entry.path().string() + "/";
    for (const auto& [name, bytes] : files) {
        const bool inFolder = name.find('/') != std::string::npos;
        const std::string path = inFolder ? folderDirectory + name.substr(name.find('/') + 1) : orderDirectory + name;
        EXPECT_TRUE(readFile(path) == bytes) << path;
    }
    EXPECT_EQ(readFile(orderDirectory + "Opis.Txt"), readFile(folder.file("2026_12_09_09_05_07.txt")));
}

} // namespace fotozam::test
