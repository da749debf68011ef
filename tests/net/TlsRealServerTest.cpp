// The clients in TLS against the local laboratory's real servers: mail with STARTTLS and with TLS
// from the first byte, FTPS that requires TLS, HTTPS, and certificates that must be refused.

#include "net/FtpClient.h"
#include "net/HttpClient.h"
#include "net/NetError.h"
#include "net/SmtpClient.h"
#include "order/PriceListDownload.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/LocalLab.h"
#include "support/ReadBackMail.h"
#include "support/RecordingProgress.h"
#include "support/TempFolder.h"
#include "support/WholeOrder.h"
#include "transmission/OrderMail.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fotozam::net {
namespace {

// The exact text the progress must record as its only failure when the order mail cannot go out;
// it is compared whole, so any change of wording in the mail step breaks the check.
const std::string kMailError = "Wystąpił błąd podczas wysyłania informacji mailem o zamówieniu.";

// Built fresh for each send, with Polish letters in the names and body, so that the read-back
// proves non-ASCII headers and body lines survive the trip through TLS unchanged.
MailMessage orderMessage()
{
    MailMessage message;
    message.from = {{"zamowienia@fotolab.example", "Żak Łukasz"}};
    message.sender = {"zamowienia@fotolab.example", "Żak Łukasz"};
    message.replyTo = {{"lukasz@example.pl", "Żak Łukasz"}};
    message.recipients = {{"zamowienia@fotolab.example", "Żak Łukasz"}};
    message.subject = "2026_12_09_10_00_00_Lukasz_Zak";
    message.body = {"Imię: Łukasz", "Uwagi: zażółć gęślą jaźń"};
    return message;
}

TEST(TlsRealServer, TheOrderMailGoesOutWithStartTlsOrTlsFromTheFirstByte)
{
    test::LocalLab lab({"--only", "smtp"});
    const test::FixedClock clock({2026, 12, 9, 10, 0, 0, 0});
    // Auto and Yes both go to the STARTTLS port; Implicit goes to the port where TLS starts at the
    // first byte. Each delivery is stored as the next numbered file, so the three mails are
    // 0001.eml, 0002.eml and 0003.eml in this order.
    const std::pair<SmtpTls, int> servers[] = {{SmtpTls::Auto, lab.smtpStartTlsPort()}, {SmtpTls::Yes, lab.smtpStartTlsPort()},
                                               {SmtpTls::Implicit, lab.smtpsPort()}};
    int received = 0;
    for (const auto& [tls, port] : servers) {
        SmtpClient client({.host = "127.0.0.1", .port = port, .user = "zamowienia@fotolab.example", .password = "tresvak581",
                           .tls = tls, .trustedCertificateFile = lab.certificateAuthority()});
        client.connect();
        client.send(orderMessage(), clock);
        client.disconnect();
        // With received at 1 the name is "/0001.eml"; sixteen bytes hold the slash, four digits,
        // ".eml" and the terminator.
        char name[16];
        std::snprintf(name, sizeof name, "/%04d.eml", ++received);
        // The server takes AUTH only inside TLS: the mail came, so TLS and the login went through.
        EXPECT_EQ(test::readBackMail(lab.mailFolder() + name),
                  "From|Żak Łukasz|zamowienia@fotolab.example\n"
                  "To|Żak Łukasz|zamowienia@fotolab.example\n"
                  "Reply-To|Żak Łukasz|lukasz@example.pl\n"
                  "Sender|Żak Łukasz|zamowienia@fotolab.example\n"
                  "Subject|2026_12_09_10_00_00_Lukasz_Zak\n"
                  "Imię: Łukasz\nUwagi: zażółć gęślą jaźń\n\n");
    }
}

// The plain SMTP port offers no STARTTLS, so with TLS required the send must fail instead of going
// out in plain text: false comes back, exactly one failure is recorded, and no mail file is
// written.
TEST(TlsRealServer, TlsRequiredOfAServerWithoutStartTlsEndsWithTheMailMessage)
{
    test::LocalLab lab({"--only", "smtp"});
    const order::SmtpSettings server{.server = "127.0.0.1", .mailbox = "zamowienia@fotolab.example",
                                     .user = "zamowienia@fotolab.example", .port = lab.smtpPort(), .tls = SmtpTls::Yes};
    test::RecordingProgress progress;
    EXPECT_FALSE(transmission::sendOrderMail(orderMessage(), server, lab.certificateAuthority(),
                                             test::FixedClock({2026, 12, 9, 10, 0, 0, 0}), progress,
                                             {.connect = std::chrono::seconds(5), .reply = std::chrono::seconds(5)}));
    EXPECT_EQ(progress.failures(), std::vector<std::string>{kMailError});
    EXPECT_FALSE(std::filesystem::exists(lab.mailFolder() + "/0001.eml"));
}

// One lab's certificate is issued for another name; the other lab's name is right. Every attempt
// must throw a NetError whose text mentions "certificate".
TEST(TlsRealServer, ACertificateForAnotherNameOrFromAnUnknownAuthorityIsRefused)
{
    test::LocalLab wrongName({"--certificate-name", "other.example"});
    test::LocalLab rightName({"--only", "web"});
    // Turns an attempt into text: the NetError's message, or "not refused" when nothing was
    // thrown, which then fails the search for "certificate".
    const auto refused = [](auto&& attempt) {
        try {
            attempt();
            return std::string("not refused");
        } catch (const NetError& error) {
            return std::string(error.what());
        }
    };
    const auto https = [](const test::LocalLab& lab, const std::string& trusted) {
        HttpClient client({.connectTimeout = std::chrono::seconds(5), .readTimeout = std::chrono::seconds(5),
                           .trustedCertificateFile = trusted});
        client.get("https://127.0.0.1:" + std::to_string(lab.httpsPort()) + "/", [](std::string_view) {});
    };
    EXPECT_NE(refused([&] { https(wrongName, wrongName.certificateAuthority()); }).find("certificate"), std::string::npos);
    // The right-name lab with its own authority not passed as trusted: the refusal checked here is
    // the one for an unknown authority.
    EXPECT_NE(refused([&] { https(rightName, ""); }).find("certificate"), std::string::npos);
    // With TLS required, a refused certificate must end connect with the error and never fall back
    // to plain text.
    EXPECT_NE(refused([&] {
                  SmtpClient client({.host = "127.0.0.1", .port = wrongName.smtpStartTlsPort(), .user = "", .password = "",
                                     .tls = SmtpTls::Yes, .trustedCertificateFile = wrongName.certificateAuthority()});
                  client.connect();
              }).find("certificate"),
              std::string::npos)
        << "no fall back to plain text";
    EXPECT_NE(refused([&] {
                  FtpClient client({.host = "127.0.0.1", .port = wrongName.ftpsPort(), .user = "scjsxrr", .password = "wilmrot4kan",
                                    .tls = true, .trustedCertificateFile = wrongName.certificateAuthority()});
                  client.connect();
              }).find("certificate"),
              std::string::npos);
}

// FTPS and STARTTLS mail, both trusting the lab's authority. The file 0001.eml shows that the mail
// step also went through after the upload.
TEST(TlsRealServer, AWholeOrderGoesToAServerThatRequiresTls)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
    transmission::Order order = test::exampleOrder(lab.ftpsPort(), lab.smtpStartTlsPort(), "");
    order.ftp.tls = true;
    order.trustedCertificateFile = lab.certificateAuthority();
    test::expectAWholeOrderArrives(order, lab.ftpRoot());
    EXPECT_TRUE(std::filesystem::exists(lab.mailFolder() + "/0001.eml"));
}

// The downloaded copy must equal the served file byte for byte, CRLF line ends included.
TEST(TlsRealServer, APriceListComesOverHttps)
{
    test::LocalLab lab({"--only", "web"});
    test::TempFolder folder;
    const std::string priceList = "[Data]\r\nrok=2030\r\n[Cena]\r\n10,2x15,2=0,45\r\n";
    test::writeFile(lab.webRoot() + "/.setcen.txt", priceList);
    HttpClient client({.trustedCertificateFile = lab.certificateAuthority()});
    order::downloadPriceList(client, order::priceListUrl(true, "127.0.0.1", lab.httpsPort()), folder.file(".setcen.txt"));
    EXPECT_EQ(test::readFile(folder.file(".setcen.txt")), priceList);
}

} // namespace
} // namespace fotozam::net
