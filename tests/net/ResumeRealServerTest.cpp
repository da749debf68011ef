// An order whose control connection a network breaks three times, sent to real servers: it arrives
// whole, once, without a failure shown.

#include "support/CuttingProxy.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/LabDaemons.h"
#include "support/LocalLab.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::transmission {
namespace {

using Cut = test::CuttingProxy::Cut;

constexpr const char* kOrderDirectory = "2026_12_09_09_05_07_Jan_Kowalski";

// Twenty photos, three of them large, the eleventh in a folder of its own with the rest after it.
struct TwentyPhotos {
    TwentyPhotos()
    {
        std::filesystem::create_directory(folder.file("Wakacje"));
        for (int i = 0; i < 20; ++i) {
            const bool large = i == 1 || i == 9 || i == 17;
            const std::string name = (i >= 10 ? "Wakacje/" : "") + std::to_string(i) + ".jpg";
            std::string bytes(large ? 24 << 20 : 150000 + i, '\0');
            for (std::size_t at = 0; at < bytes.size(); at += 4096)
                bytes[at] = static_cast<char>('a' + (at / 4096 + i) % 26);
            test::writeFile(folder.file(name), bytes);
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

    // Sends them and expects each, byte for byte, and one description, under serverRoot.
    void sendAndExpectArrived(Order order, const std::string& serverRoot)
    {
        order.programDir = folder.path() + "/";
        // Long enough for a server to finish with the broken session before the next one asks.
        order.retryPauses = std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(300));
        const test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
        Regional formats = Regional::polish();
        EXPECT_TRUE(SendOrder(order, photos, clock, formats, progress));
        EXPECT_EQ(progress.failures(), std::vector<std::string>{});

        const std::string orderDirectory = serverRoot + "/" + kOrderDirectory + "/";
        const std::string folderDirectory = orderDirectory + folderDirectoryName(folder.file("Wakacje/")) + "/";
        std::uintmax_t held = 0;
        for (const auto& [name, bytes] : files) {
            const bool inFolder = name.starts_with("Wakacje/");
            const std::string path = inFolder ? folderDirectory + name.substr(8) : orderDirectory + name;
            EXPECT_TRUE(test::readFile(path) == bytes) << path;
            held += bytes.size();
        }
        EXPECT_EQ(test::readFile(orderDirectory + "Opis.Txt"), test::readFile(folder.file("2026_12_09_09_05_07.txt")));
        std::uintmax_t onServer = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(serverRoot))
            if (entry.is_regular_file() && entry.path().filename() != "Opis.Txt")
                onServer += entry.file_size();
        EXPECT_EQ(onServer, held) << "nothing twice, nothing left over";
    }

    test::TempFolder folder;
    order::PhotoList photos;
    std::vector<std::pair<std::string, std::string>> files;
    test::RecordingProgress progress;
};

std::size_t retries(const test::RecordingProgress& progress)
{
    return static_cast<std::size_t>(std::count_if(progress.shown.begin(), progress.shown.end(), [](const std::string& line) {
        return line.find("Połączenie przerwane") != std::string::npos;
    }));
}

TEST(ResumeRealServer, AnOrderCutThreeTimesArrivesWholeAtOurLaboratory)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
    // In the second photo, right after the twelfth photo's reply, and in the eighteenth photo (the
    // preliminary reply before a photo is 150 or 125). A cut 3 ms into a photo of 24 MiB falls inside
    // it on any machine; one 15 ms in could come after a fast one, or after the order's end.
    test::CuttingProxy proxy(lab.ftpPort(), {{2, "1", std::chrono::milliseconds(3)},
                                             {12, "226"},
                                             {19, "1", std::chrono::milliseconds(3)}});
    TwentyPhotos order;
    order.sendAndExpectArrived(test::exampleOrder(proxy.port(), lab.smtpPort(), "", std::chrono::seconds(10)), lab.ftpRoot());
    EXPECT_EQ(proxy.cutsMade(), 3);
    EXPECT_EQ(retries(order.progress), 3u);
    EXPECT_TRUE(std::filesystem::exists(lab.mailFolder() + "/0001.eml"));
    EXPECT_FALSE(std::filesystem::exists(lab.mailFolder() + "/0002.eml")) << "one mail";

    // At least one cut came in the middle of a photo, which then went on from the server's bytes.
    bool resumedInside = false;
    for (const std::string& read : proxy.serverReads()) {
        if (read.starts_with("213 ")) {
            const auto held = std::stoull(read.substr(4));
            resumedInside = resumedInside || (held > 0 && held < (24u << 20));
        }
    }
    EXPECT_TRUE(resumedInside);
}

TEST(ResumeRealServer, AnOrderCutThreeTimesArrivesWholeAtVsftpd)
{
    if (const std::string reason = test::labDaemonsUnavailable(); !reason.empty())
        GTEST_SKIP() << reason;
    test::Vsftpd vsftpd;
    test::ScriptedSmtpServer smtp;
    // In TLS the replies cannot be read: the cuts fall after the server's 30th, 55th and 80th reads
    // (of about 95 in an order that is not cut).
    test::CuttingProxy proxy(vsftpd.port(), {{30, "", std::chrono::milliseconds(10)},
                                             {55, "", std::chrono::milliseconds(10)},
                                             {80, "", std::chrono::milliseconds(10)}});
    Order sent = test::exampleOrder(proxy.port(), smtp.port(), "", std::chrono::seconds(10));
    sent.ftp.tls = true;
    sent.ftp.user = test::Vsftpd::kUser;
    sent.ftp.password = test::Vsftpd::kPassword;
    sent.trustedCertificateFile = vsftpd.certificate();
    TwentyPhotos order;
    order.sendAndExpectArrived(sent, vsftpd.received());
    EXPECT_EQ(proxy.cutsMade(), 3);
    EXPECT_EQ(retries(order.progress), 3u);
    smtp.waitUntilIdle();
    EXPECT_EQ(smtp.messages().size(), 1u);
}

} // namespace
} // namespace fotozam::transmission
