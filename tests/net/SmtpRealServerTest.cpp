/*
 * Sends real mail through SmtpClient to the local laboratory's SMTP server, started alone with
 * "--only smtp". It then reads back what the server stored as 0001.eml and 0001.envelope.
 * readBackMail flattens the stored message into one "Header|display name|address" line per header,
 * then the body lines. The cases cover Polish names, a Cyrillic customer whose mail is switched to
 * UTF-8, and a refused password.
 */
#include "net/SmtpClient.h"

#include "transmission/OrderMail.h"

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
    // The lone "." line must survive DATA, where an unescaped dot line would end the message. The
    // read-back shows it arriving as a plain dot, with the next line after it.
    message.body = {"Imię: Łukasz", "Nazwisko: Żak", ".", "Uwagi: zażółć gęślą jaźń"};

    SmtpClient client({.host = "127.0.0.1", .port = lab.smtpPort(), .user = "zamowienia@fotolab.example",
                       .password = "tresvak581"});
    client.connect();
    client.send(message, clock);
    client.disconnect();

    const std::string received = lab.mailFolder() + "/0001.eml";
    ASSERT_TRUE(std::filesystem::exists(received));
    // The body comes back as its lines, each ending in a newline, followed by one empty line.
    EXPECT_EQ(test::readBackMail(received),
              "From|Żak Łukasz|zamowienia@fotolab.example\n"
              "To|Żak Łukasz|zamowienia@fotolab.example\n"
              "Reply-To|Żak Łukasz|lukasz@example.pl\n"
              "Sender|Żak Łukasz|zamowienia@fotolab.example\n"
              "Subject|2026_12_09_10_00_00_Lukasz_Zak\n"
              "Imię: Łukasz\nNazwisko: Żak\n.\nUwagi: zażółć gęślą jaźń\n\n");
    // The envelope records the bare addresses from sender/from and recipients, without display
    // names.
    EXPECT_EQ(test::readFile(lab.mailFolder() + "/0001.envelope"),
              "MAIL FROM:zamowienia@fotolab.example\nRCPT TO:zamowienia@fotolab.example\n");
}

// Regression: a customer writing in Cyrillic reached the laboratory as question marks.
TEST(SmtpRealServer, ACyrillicCustomersOrderMailReachesAiosmtpdInHerOwnLetters)
{
    test::LocalLab lab({"--only", "smtp"});
    transmission::OrderDetails details;
    details.firstName = "Олена";
    details.surname = "Шевченко";
    details.email = "olena@example.ua";
    // The description's CRLF line ends come back as separate lines, and the empty "Adres: " line
    // is kept.
    const MailMessage message = transmission::orderMail(details, "zamowienia@fotolab.example", "2026_12_09_10_00_00_Olena_Sevcenko",
                                                        "Imię: Олена\r\nAdres: \r\nвул. Хрещатик 1 / Київ\r\nUwagi: zażółć\r\n");
    EXPECT_EQ(message.charset, MailCharset::Utf8);
    SmtpClient client({.host = "127.0.0.1", .port = lab.smtpPort(), .user = "zamowienia@fotolab.example",
                       .password = "tresvak581"});
    client.connect();
    client.send(message, test::FixedClock({2026, 12, 9, 10, 0, 0, 0}));
    client.disconnect();
    EXPECT_EQ(test::readBackMail(lab.mailFolder() + "/0001.eml"),
              "From|Шевченко Олена|zamowienia@fotolab.example\n"
              "To|Шевченко Олена|zamowienia@fotolab.example\n"
              "Reply-To|Шевченко Олена|olena@example.ua\n"
              "Sender|Шевченко Олена|zamowienia@fotolab.example\n"
              "Subject|2026_12_09_10_00_00_Olena_Sevcenko\n"
              "Imię: Олена\nAdres: \nвул. Хрещатик 1 / Київ\nUwagi: zażółć\n\n");

    // A customer whose letters the code page has is mailed exactly as before.
    details.firstName = "Łukasz";
    details.surname = "Żak";
    EXPECT_EQ(transmission::orderMail(details, "zamowienia@fotolab.example", "x", "Imię: Łukasz\r\n").charset,
              MailCharset::Windows1250);
    // Regression: a sign no transliteration knows (an emoji in the remarks) went as a question mark.
    EXPECT_EQ(transmission::orderMail(details, "zamowienia@fotolab.example", "x", "Uwagi: dziękuję 😀\r\n").charset,
              MailCharset::Utf8);
}

TEST(SmtpRealServer, AWrongPasswordIsRefused)
{
    test::LocalLab lab({"--only", "smtp"});
    SmtpClient client({.host = "127.0.0.1", .port = lab.smtpPort(), .user = "zamowienia@fotolab.example",
                       .password = "wrong"});
    // connect succeeds despite the wrong password, because the login only happens at send.
    client.connect();
    // The aggregate fields go in declared order: from, sender, an empty reply-to, recipients,
    // subject and body.
    EXPECT_THROW(client.send(MailMessage{{{"a@b.pl", "A"}}, {"a@b.pl", "A"}, {}, {{"a@b.pl", ""}}, "x", {"y"}},
                             test::FixedClock({2026, 12, 9, 10, 0, 0, 0})),
                 SmtpError);
    client.disconnect();
}

} // namespace
} // namespace fotozam::net
