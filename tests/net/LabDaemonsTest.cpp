// The clients against the servers laboratories really run, in their default settings: they check
// more than our own laboratory does (TLS session reuse on every data connection, mail encrypted
// with a certificate nobody signed, idle TLS connections closed with a close_notify).

#include "net/FtpClient.h"
#include "net/HttpClient.h"
#include "order/PriceListDownload.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/LabDaemons.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TempFolder.h"
#include "support/WholeOrder.h"
#include "transmission/OrderMail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace fotozam::net {
namespace {

#define SKIP_WITHOUT_LAB_DAEMONS()                                      \
    if (const std::string reason = test::labDaemonsUnavailable(); !reason.empty()) \
    GTEST_SKIP() << reason

const std::string kMailError = "Wystąpił błąd podczas wysyłania informacji mailem o zamówieniu.";

// A whole order over FTPS to server, logged in as user, over three sessions at once: each data
// connection takes up its own session's TLS session.
void sendsAWholeOrder(const test::LabDaemon& server, const std::string& user, const std::string& password)
{
    test::ScriptedSmtpServer smtp;
    transmission::Order order = test::exampleOrder(server.port(), smtp.port(), "", std::chrono::seconds(10));
    order.sessions = 3;
    order.ftp.tls = true;
    order.ftp.user = user;
    order.ftp.password = password;
    order.trustedCertificateFile = server.certificate();
    test::expectAWholeOrderArrives(order, server.received());
}

// Regression: the second data connection offered no session under TLS 1.3, and both servers
// refused it ("522 SSL connection failed: session reuse required").
TEST(LabDaemons, AWholeOrderGoesToFtpServersThatRequireTlsSessionReuse)
{
    SKIP_WITHOUT_LAB_DAEMONS();
    {
        SCOPED_TRACE("vsftpd");
        test::Vsftpd vsftpd;
        sendsAWholeOrder(vsftpd, test::Vsftpd::kUser, test::Vsftpd::kPassword);
    }
    for (const std::string protocol : {"", "TLSv1.2"}) {
        SCOPED_TRACE("proftpd " + protocol);
        test::Proftpd proftpd(protocol);
        sendsAWholeOrder(proftpd, test::Proftpd::kUser, test::Proftpd::kPassword);
    }
}

// What a resume asks a server without SIZE: the sizes its listing gives (LIST from vsftpd, MLSD
// from proftpd, both over TLS).
void listsThePhotosItHolds(const test::LabDaemon& server, const std::string& user, const std::string& password)
{
    test::TempFolder folder;
    test::writeFile(folder.file("a.jpg"), std::string(70000, 'a'));
    test::writeFile(folder.file("b c.jpg"), "JPEG");
    FtpClient ftp({.host = "127.0.0.1", .port = server.port(), .user = user, .password = password, .tls = true,
                   .trustedCertificateFile = server.certificate()});
    ftp.connect();
    ftp.makeDirectory("listed");
    ftp.changeDirectory("listed");
    ftp.append(folder.file("a.jpg"));
    ftp.append(folder.file("b c.jpg"));
    const DirectoryListing listing = ftp.listDirectory();
    ftp.disconnect();
    using Presence = DirectoryListing::Presence;
    EXPECT_EQ(listing.held("a.jpg").presence, Presence::Present);
    EXPECT_EQ(listing.held("a.jpg").size, 70000u);
    EXPECT_EQ(listing.held("b c.jpg").presence, Presence::Present);
    EXPECT_EQ(listing.held("b c.jpg").size, 4u);
    EXPECT_EQ(listing.held("d.jpg").presence, Presence::Absent);
}

TEST(LabDaemons, TheirListingsTellThePhotosSizes)
{
    SKIP_WITHOUT_LAB_DAEMONS();
    {
        SCOPED_TRACE("vsftpd");
        test::Vsftpd vsftpd;
        listsThePhotosItHolds(vsftpd, test::Vsftpd::kUser, test::Vsftpd::kPassword);
    }
    SCOPED_TRACE("proftpd");
    test::Proftpd proftpd;
    listsThePhotosItHolds(proftpd, test::Proftpd::kUser, test::Proftpd::kPassword);
}

MailMessage orderMessage()
{
    MailMessage message;
    message.from = {{"zamowienia@fotolab.example", "Kowalski Jan"}};
    message.sender = {"zamowienia@fotolab.example", "Kowalski Jan"};
    message.replyTo = {{"jan@example.pl", "Kowalski Jan"}};
    message.recipients = {{"zamowienia@fotolab.example", "Kowalski Jan"}};
    message.subject = "2026_12_09_10_00_00_Jan_Kowalski";
    message.body = {"Imię: Jan"};
    return message;
}

// A stock postfix offers STARTTLS with a certificate of its own making. Without a Tls key the mail
// goes out encrypted all the same; Tls=yes demands a certificate that verifies.
TEST(LabDaemons, MailToAServerWithAnUntrustedCertificateGoesOutUnlessVerificationIsRequired)
{
    SKIP_WITHOUT_LAB_DAEMONS();
    test::Postfix postfix;
    const test::FixedClock clock({2026, 12, 9, 10, 0, 0, 0});
    order::SmtpSettings server{.server = "127.0.0.1", .mailbox = "zamowienia@fotolab.example", .user = "",
                               .port = postfix.port()};
    test::RecordingProgress progress;
    EXPECT_TRUE(transmission::sendOrderMail(orderMessage(), server, "", clock, progress, {}));
    EXPECT_TRUE(progress.failures().empty());
    const auto delivered = postfix.delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_NE(delivered[0].find("Subject: 2026_12_09_10_00_00_Jan_Kowalski"), std::string::npos);
    EXPECT_NE(test::readFile(postfix.file("maillog")).find("TLS connection established from"), std::string::npos)
        << "encrypted";

    server.tls = SmtpTls::Yes;
    EXPECT_FALSE(transmission::sendOrderMail(orderMessage(), server, "", clock, progress, {}));
    EXPECT_EQ(progress.failures(), std::vector<std::string>{kMailError});
    EXPECT_NE(progress.details.back().find("certificate"), std::string::npos) << progress.details.back();
}

// Regression: nginx closed the idle connection with a close_notify that sat unread, the connection
// looked open, and the second download was written into it and reset.
TEST(LabDaemons, ASecondHttpsDownloadAfterTheServerClosedTheIdleConnection)
{
    SKIP_WITHOUT_LAB_DAEMONS();
    test::Nginx nginx("300ms");
    test::TempFolder folder;
    test::writeFile(nginx.received() + "/.setcen.txt", "[Data]\r\nrok=2030\r\n");
    HttpClient client({.connectTimeout = std::chrono::seconds(5), .readTimeout = std::chrono::seconds(5),
                       .trustedCertificateFile = nginx.certificate()});
    const std::string url = order::priceListUrl(true, "127.0.0.1", nginx.port());
    order::downloadPriceList(client, url, folder.file("first.txt"));
    // The server's keep-alive time runs out meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    order::downloadPriceList(client, url, folder.file("second.txt"));
    EXPECT_EQ(test::readFile(folder.file("second.txt")), "[Data]\r\nrok=2030\r\n");
}

// A name only in the subject's common name is not taken, as browsers do not take it; the
// subjectAltName is, by name or by address.
TEST(LabDaemons, AServerIsKnownByItsCertificatesSubjectAltNameOnly)
{
    SKIP_WITHOUT_LAB_DAEMONS();
    struct Case {
        test::CertificateNames names;
        std::string host;
        bool accepted;
    };
    const Case cases[] = {
        {{"localhost", ""}, "localhost", false},
        {{"localhost", "DNS:localhost"}, "localhost", true},
        {{"fotolab.example", "IP:127.0.0.1"}, "127.0.0.1", true},
        {{"127.0.0.1", ""}, "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.commonName + " " + c.names.subjectAltName);
        test::Nginx nginx("60s", c.names);
        test::writeFile(nginx.received() + "/.setcen.txt", "[Data]\r\n");
        HttpClient client({.connectTimeout = std::chrono::seconds(5), .readTimeout = std::chrono::seconds(5),
                           .trustedCertificateFile = nginx.certificate()});
        std::string refusal;
        try {
            client.get(order::priceListUrl(true, c.host, nginx.port()), [](std::string_view) {});
        } catch (const NetError& error) {
            refusal = error.what();
        }
        EXPECT_EQ(refusal.empty(), c.accepted) << refusal;
        if (!c.accepted) {
            EXPECT_NE(refusal.find("certificate"), std::string::npos) << refusal;
        }
    }
}

} // namespace
} // namespace fotozam::net
