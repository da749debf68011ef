#include "net/SmtpClient.h"

#include "support/CommandOutput.h"
#include "support/FixedClock.h"
#include "support/LocalLab.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::net {
namespace {

// What Python's email package (policy default) reads from a received message, one field a line.
std::string readBack(const std::string& path)
{
    const std::string command =
        "/usr/bin/python3 -c \"import email, email.policy, sys\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
        "for h in ('From', 'To', 'Reply-To', 'Sender'):\n"
        "    a = m[h].addresses[0]; print(h, a.display_name, a.addr_spec, sep='|')\n"
        "print('Subject', m['Subject'], sep='|')\n"
        "print(m.get_content(), end='')\" "
        + path;
    return test::commandOutput(command);
}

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
    EXPECT_EQ(readBack(received),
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
