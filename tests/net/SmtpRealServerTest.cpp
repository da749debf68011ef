#include "net/SmtpClient.h"

#include "support/FixedClock.h"
#include "support/LocalLab.h"
#include "support/ReadBackMail.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::net {
namespace {

TEST(SmtpRealServer, APolishOrderReachesAiosmtpdReadable)
{
    test::LocalLab lab({"--only", "smtp"});
    const test::FixedClock clock({2026, 12, 9, 10, 0, 0, 0});
    MailMessage message;
    const std::string name = "Żak Łukasz";
    message.from = {{"zamowienia@fotolab.example", name}};
    message.sender = {"zamowienia@fotolab.example", name};
    message.replyTo = {{"lukasz@example.pl", name}};
    message.recipients = {{"zamowienia@fotolab.example", name}};
    message.subject = "2026_12_09_10_00_00_Lukasz_Zak";
    message.body = {"Imię: Łukasz", "Nazwisko: Żak", ".", "Uwagi: zażółć gęślą jaźń"};

    SmtpClient client({.host = "127.0.0.1", .port = lab.smtpPort(), .user = "zamowienia@fotolab.example",
                       .password = "tresvak581"});
    client.connect();
    client.send(message, clock);
    client.disconnect();

    const std::string received = lab.mailFolder() + "/0001.eml";
    ASSERT_TRUE(std::filesystem::exists(received));
    EXPECT_EQ(test::readBackMail(received),
              "From|Żak Łukasz|zamowienia@fotolab.example\n"
              "To|Żak Łukasz|zamowienia@fotolab.example\n"
              "Reply-To|Żak Łukasz|lukasz@example.pl\n"
              "Sender|Żak Łukasz|zamowienia@fotolab.example\n"
              "Subject|2026_12_09_10_00_00_Lukasz_Zak\n"
              "Imię: Łukasz\nNazwisko: Żak\n.\nUwagi: zażółć gęślą jaźń\n\n");
    EXPECT_EQ(test::readFile(lab.mailFolder() + "/0001.envelope"),
              "MAIL FROM:zamowienia@fotolab.example\nRCPT TO:zamowienia@fotolab.example\n");
}

TEST(SmtpRealServer, AWrongPasswordIsRefused)
{
    test::LocalLab lab({"--only", "smtp"});
    SmtpClient client({.host = "127.0.0.1", .port = lab.smtpPort(), .user = "zamowienia@fotolab.example",
                       .password = "wrong"});
    client.connect();
    EXPECT_THROW(client.send(MailMessage{{{"a@b.pl", "A"}}, {"a@b.pl", "A"}, {}, {{"a@b.pl", ""}}, "x", {"y"}},
                             test::FixedClock({2026, 12, 9, 10, 0, 0, 0})),
                 SmtpError);
    client.disconnect();
}

} // namespace
} // namespace fotozam::net
