#pragma once

// Twenty photos of a real server test, sent as one order: what arrives must be each of them byte for
// byte, and one description, nothing else.

#include "order/PhotoList.h"
#include "support/FixedClock.h"
#include "support/RecordingProgress.h"
#include "support/TempFolder.h"
#include "transmission/ServerNames.h"
#include "transmission/UploadSequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fotozam::test {

// Twenty photos, three of them large, the eleventh in a folder of its own with the rest after it.
struct TwentyPhotos {
    static constexpr const char* kOrderDirectory = "2026_12_09_09_05_07_Jan_Kowalski";

    TwentyPhotos()
    {
        std::filesystem::create_directory(folder.file("Wakacje"));
        for (int i = 0; i < 20; ++i) {
            const bool large = i == 1 || i == 9 || i == 17;
            const std::string name = (i >= 10 ? "Wakacje/" : "") + std::to_string(i) + ".jpg";
            std::string bytes(large ? 24 << 20 : 150000 + i, '\0');
            for (std::size_t at = 0; at < bytes.size(); at += 4096)
                bytes[at] = static_cast<char>('a' + (at / 4096 + i) % 26);
            writeFile(folder.file(name), bytes);
            photos.append();
            photos.setPlik(folder.file(name));
            photos.setNazwa(std::filesystem::path(name).filename().string());
            if (i >= 10)
                photos.setKat(folder.file("Wakacje/"));
            photos.setIlosc(1);
            photos.post();
            files.emplace_back(name, std::move(bytes));
        }
    }

    // Sends them as order says, from the folder they are in; whether the order went through.
    bool send(transmission::Order order)
    {
        order.programDir = folder.path() + "/";
        const FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
        Regional formats = Regional::polish();
        return transmission::SendOrder(order, photos, clock, formats, progress);
    }

    // Sends them and expects each, byte for byte, and one description, under serverRoot. By default
    // five tries after a break, each after a pause long enough for a server to finish with the broken
    // session before the next one asks.
    void sendAndExpectArrived(transmission::Order order, const std::string& serverRoot,
                              std::vector<std::chrono::milliseconds> retryPauses
                              = std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(300)))
    {
        order.retryPauses = std::move(retryPauses);
        EXPECT_TRUE(send(std::move(order)));
        EXPECT_EQ(progress.failures(), std::vector<std::string>{});

        std::uintmax_t held = 0;
        for (const auto& [name, bytes] : files) {
            const std::string path = serverPath(serverRoot, name);
            EXPECT_TRUE(readFile(path) == bytes) << path;
            held += bytes.size();
        }
        EXPECT_EQ(readFile(serverPath(serverRoot, "Opis.Txt")), readFile(folder.file("2026_12_09_09_05_07.txt")));
        std::uintmax_t onServer = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(serverRoot))
            if (entry.is_regular_file() && entry.path().filename() != "Opis.Txt")
                onServer += entry.file_size();
        EXPECT_EQ(onServer, held) << "nothing twice, nothing left over";
    }

    // Where a photo ("Wakacje/12.jpg") or the description is on the server.
    std::string serverPath(const std::string& serverRoot, const std::string& name) const
    {
        const std::string orderDirectory = serverRoot + "/" + kOrderDirectory + "/";
        if (!name.starts_with("Wakacje/"))
            return orderDirectory + name;
        return orderDirectory + transmission::folderDirectoryName(folder.file("Wakacje/")) + "/" + name.substr(8);
    }

    TempFolder folder;
    order::PhotoList photos;
    std::vector<std::pair<std::string, std::string>> files;
    RecordingProgress progress;
};

} // namespace fotozam::test
