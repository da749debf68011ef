// An order whose control connection a network breaks three times, sent to real servers: it arrives
// whole, once, without a failure shown.

#include "support/CuttingProxy.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/LabDaemons.h"
#include "support/LocalLab.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TwentyPhotos.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::transmission {
namespace {

using Cut = test::CuttingProxy::Cut;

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
    test::TwentyPhotos order;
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
    test::TwentyPhotos order;
    order.sendAndExpectArrived(sent, vsftpd.received());
    EXPECT_EQ(proxy.cutsMade(), 3);
    EXPECT_EQ(retries(order.progress), 3u);
    smtp.waitUntilIdle();
    EXPECT_EQ(smtp.messages().size(), 1u);
}

} // namespace
} // namespace fotozam::transmission
