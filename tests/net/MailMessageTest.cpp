/*
 * Pins down, case by case, the pieces a mail is built from: Base64, encoded words in windows-1250
 * Q or utf-8 B form, address and sender forms, the Date line, header folding, and the finished
 * DATA text. Each test calls one free function with fixed input and compares its exact output, so
 * no server or clock is involved. The last two tests put the pieces together through messageData,
 * with the date and offset passed in.
 */
#include "net/MailMessage.h"

#include "common/Cp1250.h"
#include "net/Base64.h"

#include <gtest/gtest.h>

namespace fotozam::net {
namespace {

TEST(MailMessage, Base64)
{
    // One, two and three input bytes show the padding: one byte leaves two '=', two bytes leave
    // one, three leave none. The three-byte string is built with an explicit length so its zero
    // byte is kept and encoded.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {"zamowienia@fotolab.example", "emFtb3dpZW5pYUBmb3RvbGFiLmV4YW1wbGU="}, {std::string("\xFF\xFE\x00", 3), "//4A"},
    };
    for (const auto& [bytes, encoded] : cases)
        EXPECT_EQ(base64(bytes), encoded) << bytes;
}

TEST(MailMessage, EncodedWords)
{
    // The windows-1250 cases are written in UTF-8 and converted first, because encodeWords takes
    // text already in the mail's charset.
    const auto cp = [](const char* utf8) { return cp1250::fromUtf8(utf8); };
    struct Case {
        std::string text, specials, encoded;
    };
    // Only words that need it are encoded. Neighbouring encoded words merge into one, with the
    // blank between them written as '_'. An underscore inside an encoded word becomes =5F, while
    // all-ASCII text keeps its underscores. A character listed in specials forces its word into
    // encoding, and so does text that looks like an encoded word.
    const Case cases[] = {
        {"Kowalski Jan", "", "Kowalski Jan"},
        {cp("Żak Łukasz"), "", "=?windows-1250?Q?=AFak_=A3ukasz?="},
        {cp("Żak Jan"), "", "=?windows-1250?Q?=AFak?= Jan"},
        {cp("Jan Żak"), "", "Jan =?windows-1250?Q?=AFak?="},
        {cp("  Żak  Łódź x"), "", "  =?windows-1250?Q?=AFak__=A3=F3d=9F?= x"},
        {cp("2026_12_09_10_00_00_Jürgen_Nowak"), "", "=?windows-1250?Q?2026=5F12=5F09=5F10=5F00=5F00=5FJ=FCrgen=5FNowak?="},
        {"2026_12_09_10_00_00_Jan_Nowak", "", "2026_12_09_10_00_00_Jan_Nowak"},
        {"Nowak, Jan", "()[]<>:;.,@\\\"", "=?windows-1250?Q?Nowak=2C?= Jan"},
        {"a=b c", "", "a=b c"},
        {"=?iso-8859-2?Q?x?= a=b", "", "=?windows-1250?Q?=3D=3Fiso-8859-2=3FQ=3Fx=3F=3D_a=3Db?="},
        {"x?y \x01", "", "x?y =?windows-1250?Q?=01?="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeWords(c.text, c.specials), c.encoded) << c.text;

    std::string longName;
    for (int i = 0; i < 12; ++i)
        longName += cp(i ? " Żółć" : "Żółć");
    // Twelve repeats are far too long for one word, so the result must be folded into several
    // words, each within the 75-character limit.
    const std::string encoded = encodeWords(longName, "");
    std::size_t words = 0;
    for (std::size_t start = 0; start < encoded.size();) {
        // When no fold is left, find returns npos and min clamps it to the end. Then start becomes
        // size + 3, which ends the loop.
        const auto end = std::min(encoded.find("\r\n ", start), encoded.size());
        const std::string word = encoded.substr(start, end - start);
        EXPECT_LE(word.size(), 75u) << word;
        EXPECT_TRUE(word.starts_with("=?windows-1250?Q?") && word.ends_with("?=")) << word;
        ++words;
        start = end + 3;
    }
    EXPECT_GT(words, 1u);
}

TEST(MailMessage, EncodedWordsInUtf8KeepEachCharacterInOneWord)
{
    EXPECT_EQ(encodeWords("Шевченко Олена", "", MailCharset::Utf8), "=?utf-8?B?0KjQtdCy0YfQtdC90LrQviDQntC70LXQvdCw?=");
    EXPECT_EQ(encodeWords("Jan Kowalski", "", MailCharset::Utf8), "Jan Kowalski") << "ASCII needs no word";
    // The arithmetic behind the split: 22 letters are 44 bytes, which is 60 Base64 characters, and
    // with the 12 characters of "=?utf-8?B?" and "?=" the word is 72. A 23rd letter would make 46
    // bytes, 64 characters and a 76-character word.
    const std::string words = encodeWords("Щщщщщщщщщщщщщщщщщщщщщщщщщщ", "", MailCharset::Utf8);
    EXPECT_EQ(words, "=?utf-8?B?0KnRidGJ0YnRidGJ0YnRidGJ0YnRidGJ0YnRidGJ0YnRidGJ0YnRidGJ0Yk=?=\r\n"
                     " =?utf-8?B?0YnRidGJ0Yk=?=")
        << "75 characters a word at most: 22 letters of two bytes, then the 4 left, no letter split";
}

TEST(MailMessage, AddressForms)
{
    EXPECT_EQ(writtenAddressList({{"lab@fotolab.example", "Kowalski Jan"}}), "\"Kowalski Jan\" <lab@fotolab.example>");
    // An empty name gives the bare address. Inside a quoted name, a quote and a backslash are each
    // escaped with a backslash.
    EXPECT_EQ(writtenAddressList({{"lab@fotolab.example", ""}, {"b@x.pl", "O\"Neil \\ Co"}}),
              "lab@fotolab.example, \"O\\\"Neil \\\\ Co\" <b@x.pl>");
    EXPECT_EQ(writtenAddressList({{"ola@x.pl", "Żak Łukasz"}}), "=?windows-1250?Q?=AFak_=A3ukasz?= <ola@x.pl>");
    // The CR and the LF each become one space, hence the two spaces after "Line".
    EXPECT_EQ(writtenAddressList({{"a@x.pl", "Line\r\nBcc: evil@x.pl"}}), "\"Line  Bcc: evil@x.pl\" <a@x.pl>")
        << "a line break never reaches a header";

    // senderForm leaves a plain name unquoted and quotes it only when it holds a special such as a
    // comma. A name equal to the address, ignoring case, drops to the bracketed address alone. A
    // local part with a blank is quoted inside the brackets.
    const std::pair<MailAddress, std::string> senders[] = {
        {{"lab@fotolab.example", "Kowalski Jan"}, "Kowalski Jan <lab@fotolab.example>"},
        {{"lab@fotolab.example", ""}, "lab@fotolab.example"},
        {{"lab@fotolab.example", "LAB@FOTOLAB.EXAMPLE"}, "<lab@fotolab.example>"},
        {{"lab@fotolab.example", "Kowalski, Jan"}, "\"Kowalski, Jan\" <lab@fotolab.example>"},
        {{"first.last@x.pl", "a"}, "a <first.last@x.pl>"},
        {{"we ird@x.pl", ""}, "<\"we ird\"@x.pl>"},
        {{"we ird@x.pl", "J"}, "J <\"we ird\"@x.pl>"},
        {{"lab@fotolab.example", "Żak Łukasz"}, "=?windows-1250?Q?=AFak_=A3ukasz?= <lab@fotolab.example>"},
    };
    for (const auto& [sender, form] : senders)
        EXPECT_EQ(senderForm(sender), form) << sender.name;
}

TEST(MailMessage, DateLineWithTheLocalOffset)
{
    // The offset is given in minutes: 60 is +0100 and -330 is -0530. The day is not zero-padded,
    // but the hours are.
    EXPECT_EQ(formatDateLine({2008, 12, 9, 14, 3, 7, 0}, 60), "Tue, 9 Dec 2008 14:03:07 +0100");
    EXPECT_EQ(formatDateLine({2026, 7, 1, 9, 5, 0, 0}, 120), "Wed, 1 Jul 2026 09:05:00 +0200");
    EXPECT_EQ(formatDateLine({2026, 12, 12, 23, 59, 59, 0}, -330), "Sat, 12 Dec 2026 23:59:59 -0530");
    EXPECT_EQ(formatDateLine({2000, 2, 29, 0, 0, 0, 0}, 0), "Tue, 29 Feb 2000 00:00:00 +0000");
}

TEST(MailMessage, FoldsLongHeaderLines)
{
    // A line breaks at its last blank that fits, so a comma stays on the first line. A blank
    // inside a quoted name is not used, so such a line folds right after the colon. A line with no
    // blank at all is left long. Lines already folded are kept, and blanks before a fold are
    // dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"Subject: short", "Subject: short\r\n"},
        {"To: " + std::string(70, 'a') + ", " + std::string(20, 'b'),
         "To: " + std::string(70, 'a') + ",\r\n " + std::string(20, 'b') + "\r\n"},
        {"Subject: " + std::string(100, 'x'), "Subject:\r\n " + std::string(100, 'x') + "\r\n"},
        {"Subject:" + std::string(100, 'x'), "Subject:" + std::string(100, 'x') + "\r\n"},
        {"To: \"" + std::string(40, 'a') + " " + std::string(40, 'b') + "\" <a@b.pl>",
         "To:\r\n \"" + std::string(40, 'a') + " " + std::string(40, 'b') + "\" <a@b.pl>\r\n"},
        {"From: =?x?Q?a?=\r\n =?x?Q?b?= <a@b.pl>", "From: =?x?Q?a?=\r\n =?x?Q?b?= <a@b.pl>\r\n"},
        {"Subject: a   \r\n b", "Subject: a\r\n b\r\n"},
        // Found by fuzzing: trailing blanks past the limit once made an empty line, which ends the
        // header block and spills the rest of the headers into the body.
        {"Subject: " + std::string(75, 'w') + "      ", "Subject:\r\n " + std::string(75, 'w') + "\r\n"},
    };
    for (const auto& [line, folded] : cases)
        EXPECT_EQ(foldHeader(line), folded) << line;
}

TEST(MailMessage, AMessageInUtf8SaysSoAndCarriesTheLettersAsTheyAre)
{
    MailMessage message;
    message.charset = MailCharset::Utf8;
    message.from = {{"lab@fotolab.example", "Олена"}};
    message.sender = {"lab@fotolab.example", "Олена"};
    message.recipients = {{"lab@fotolab.example", "Олена"}};
    message.subject = "2026_12_09_10_00_00_Olena_Sevcenko";
    // The second line starts with a dot, so it should come out doubled, while the Cyrillic letters
    // go out as raw UTF-8.
    message.body = {"Imię: Олена", ".Київ"};
    const std::string data = messageData(message, {2026, 12, 9, 10, 0, 0, 0}, 60);
    EXPECT_NE(data.find("From: =?utf-8?B?0J7Qu9C10L3QsA==?= <lab@fotolab.example>\r\n"), std::string::npos) << data;
    EXPECT_NE(data.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
    EXPECT_TRUE(data.ends_with("\r\n\r\nImię: Олена\r\n..Київ\r\n\r\n")) << data;
}

TEST(MailMessage, DataHasTheHeadersAndTheDotStuffedBody)
{
    MailMessage message;
    message.from = {{"lab@fotolab.example", "Kowalski Jan"}};
    message.sender = {"lab@fotolab.example", "Kowalski Jan"};
    message.replyTo = {{"jan@example.pl", "Kowalski Jan"}};
    message.recipients = {{"lab@fotolab.example", "Kowalski Jan"}};
    message.subject = "2026_12_09_10_00_00_Jan_Kowalski";
    // The entries cover a lone dot, a leading dot, a dot after a blank, a 2000-character line
    // (expected unwrapped) and an entry holding its own CRLF-dot-CRLF, whose inner dot line is
    // stuffed too.
    message.body = {"Imię: Jan", ".", ".x", " .x", std::string(2000, 'z'), "a\r\n.\r\nb"};
    EXPECT_EQ(messageData(message, {2026, 12, 9, 10, 0, 0, 0}, 60),
              "From: \"Kowalski Jan\" <lab@fotolab.example>\r\n"
              "Subject: 2026_12_09_10_00_00_Jan_Kowalski\r\n"
              "To: \"Kowalski Jan\" <lab@fotolab.example>\r\n"
              "Sender: Kowalski Jan <lab@fotolab.example>\r\n"
              "Reply-To: \"Kowalski Jan\" <jan@example.pl>\r\n"
              "Date: Wed, 9 Dec 2026 10:00:00 +0100\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=windows-1250\r\n"
              "Content-Transfer-Encoding: 8bit\r\n"
              "\r\n"
              "Imi\xEA: Jan\r\n"
              "..\r\n"
              "..x\r\n"
              " .x\r\n"
              + std::string(2000, 'z') + "\r\n"
              "a\r\n..\r\nb\r\n"
              "\r\n");

    // Unlike writtenAddressList, messageData gives an empty From name the address itself, in
    // quotes.
    message.from = {{"lab@fotolab.example", ""}};
    EXPECT_TRUE(messageData(message, {2026, 12, 9, 10, 0, 0, 0}, 60)
                    .starts_with("From: \"lab@fotolab.example\" <lab@fotolab.example>\r\n"));
}

} // namespace
} // namespace fotozam::net
