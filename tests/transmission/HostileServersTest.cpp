#include "transmission/UploadSequence.h"

#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedFtpServer.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::transmission {
namespace {

using Lines = std::vector<std::string>;

const std::string kLogin = "Wystąpił błąd podczas logowania na serwer FTP.";
const std::string kOrderDirectory = "Wystąpił błąd podczas zakładania katalogu na serwerze FTP.";
const std::string kUpload = "Wystąpił błąd podczas wysyłania pliku na serwer FTP.";
const std::string kMail = "Wystąpił błąd podczas wysyłania informacji mailem o zamówieniu.";

struct Misbehaviour {
    const char* server;  // "ftp" or "smtp"
    const char* verb;
    bool silent;         // no reply at all, instead of a closed connection
    std::string message;
    bool localCopy;
};

// Whatever point a server closes the connection at, or stops answering at, the order ends with the
// designed message within the time-outs, and the local copy exists only when the photos went up.
TEST(HostileServers, EveryBreakOfAnOrderEndsWithItsMessage)
{
    const Misbehaviour cases[] = {
        {"ftp", "USER", false, kLogin, false},        {"ftp", "PASS", false, kLogin, false},
        {"ftp", "FEAT", false, kLogin, false},        {"ftp", "TYPE", false, kLogin, false},
        {"ftp", "SYST", false, kLogin, false},        {"ftp", "MKD", false, kOrderDirectory, false},
        {"ftp", "CWD", false, kOrderDirectory, false}, {"ftp", "PASV", false, kUpload, false},
        {"ftp", "APPE", false, kUpload, false},       {"ftp", "USER", true, kLogin, false},
        {"ftp", "MKD", true, kOrderDirectory, false}, {"ftp", "APPE", true, kUpload, false},
        {"smtp", "EHLO", false, kMail, true},         {"smtp", "AUTH", false, kMail, true},
        {"smtp", "RSET", false, kMail, true},         {"smtp", "DATA", false, kMail, true},
        {"smtp", "QUIT", false, kMail, true},         {"smtp", "EHLO", true, kMail, true},
        {"smtp", "DATA", true, kMail, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.verb + (c.silent ? " silent" : " closed"));
        test::TempFolder folder;
        test::ScriptedFtpServer ftp;
        test::ScriptedSmtpServer smtp;
        test::ScriptedServer& server = std::string(c.server) == "ftp" ? static_cast<test::ScriptedServer&>(ftp) : smtp;
        if (c.silent)
            server.silentOn(c.verb);
        else
            server.closeOn(c.verb);

        const Order order = test::exampleOrder(ftp.port(), smtp.port(), folder.path() + "/", std::chrono::milliseconds(300));
        test::writeFile(folder.file("a.jpg"), "JPEG");
        orderform::PhotoList photos;
        photos.append();
        photos.setPlik(folder.file("a.jpg"));
        photos.setNazwa("a.jpg");
        photos.setIlosc(1);
        photos.post();
        const test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
        Regional formats = Regional::polish();
        test::RecordingProgress progress;

        const auto start = std::chrono::steady_clock::now();
        SendOrder(order, photos, clock, formats, progress);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(progress.failures(), Lines{c.message});
        EXPECT_EQ(std::filesystem::exists(folder.file("2026_12_09_09_05_07.txt")), c.localCopy);
    }
}

} // namespace
} // namespace fotozam::transmission
