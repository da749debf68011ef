/*
 * Tests PriceList, which reads a sectioned text file with CRLF lines: [Data] for the day the list
 * runs to, [Cena] for print prices, [odbior] for delivery prices and [SMTP] for mail settings.
 * Each case writes the file into a temporary folder, builds a PriceList on its path and checks the
 * date, prices or settings. A missing file gives built-in mail settings.
 */
#include "order/PriceList.h"

#include "common/Error.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace fotozam::order {
namespace {

using test::TempFolder;
using test::writeFile;

TEST(PriceList, IsOutOfDateFromTheFirstMomentOfItsDay)
{
    struct Case {
        std::string data;
        LocalDateTime now;
        bool outOfDate;
    };
    // The list goes out of date one millisecond after midnight opening the day it names, while
    // midnight itself still counts as valid. Values may be written in hex. A file naming only a
    // year, or nothing at all, is still judged.
    const Case cases[] = {
        {"rok=2026\r\nmc=12\r\ndn=9", {2026, 12, 9, 0, 0, 0, 1}, true},
        {"rok=2026\r\nmc=12\r\ndn=9", {2026, 12, 9, 0, 0, 0, 0}, false},
        {"rok=2026\r\nmc=12\r\ndn=10", {2026, 12, 9, 23, 59, 59, 999}, false},
        {"rok=2026\r\nmc=12\r\ndn=9", {2026, 12, 9, 12, 0, 0, 0}, true},
        {"rok=0x7EA\r\nmc=0xC\r\ndn=9", {2026, 12, 9, 12, 0, 0, 0}, true},
        {"rok=2030", {2026, 12, 9, 12, 0, 0, 0}, false},
        {"", {2026, 12, 9, 12, 0, 0, 0}, true},
        {"rok=2024\r\nmc=2\r\ndn=29", {2024, 2, 28, 12, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        writeFile(folder.file("c.txt"), "[Data]\r\n" + c.data + "\r\n");
        EXPECT_EQ(PriceList(folder.file("c.txt")).isOutOfDate(c.now), c.outOfDate) << c.data;
    }
}

TEST(PriceList, ADayThatDoesNotExistCannotBeRead)
{
    // Each names a day that cannot exist: month 13 or 0, day 0 or 32, 29 February in the non-leap
    // 2026, year 0 or 10000. Each must throw this message.
    for (const char* data : {"mc=13", "mc=0", "dn=0", "dn=32\r\nmc=1", "rok=2026\r\nmc=2\r\ndn=29", "rok=0", "rok=10000"}) {
        TempFolder folder;
        writeFile(folder.file("c.txt"), std::string("[Data]\r\n") + data + "\r\n");
        try {
            PriceList(folder.file("c.txt")).isOutOfDate({2026, 1, 1, 0, 0, 0, 0});
            ADD_FAILURE() << data;
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Invalid argument to date encode") << data;
        }
    }
}

TEST(PriceList, ReadsPricesUnderTheItemTextsAndMailSettings)
{
    TempFolder folder;
    // Prices take a decimal comma or a full stop. An empty value, a value with a grouping mark and
    // a size not listed all read as 0. The delivery key matches without letter case, and spaces
    // around its value are trimmed.
    writeFile(folder.file("c.txt"),
              "[Cena]\r\n10,2x15,2=0,45\r\n30x45=0.45\r\n24x30=\r\n20x30=1.000,5\r\n[odbior]\r\nPOCZTA= 12,50 \r\n"
              "[SMTP]\r\nServer=smtp.lab.pl\r\nMail=lab@lab.pl\r\nPort=2525\r\n");
    const PriceList list(folder.file("c.txt"));
    EXPECT_EQ(list.printPrice("10,2x15,2"), 0.45);
    EXPECT_EQ(list.printPrice("30x45"), 0.45) << "a full stop reads too, whatever the locale";
    EXPECT_EQ(list.printPrice("24x30"), 0.0);
    EXPECT_EQ(list.printPrice("20x30"), 0.0) << "no grouping";
    EXPECT_EQ(list.printPrice("8,9x12,7"), 0.0);
    EXPECT_EQ(list.deliveryPrice("Poczta"), 12.5);
    const SmtpSettings smtp = list.smtpSettings();
    EXPECT_EQ(smtp.server, "smtp.lab.pl");
    EXPECT_EQ(smtp.mailbox, "lab@lab.pl");
    // The user is not in the file, so it must come from a built-in value.
    EXPECT_EQ(smtp.user, "zamowienia@fotolab.example");
    EXPECT_EQ(smtp.port, 2525);

    // A file that does not exist gives the built-in server, mailbox and port 25.
    const SmtpSettings missing = PriceList(folder.file("brak.txt")).smtpSettings();
    EXPECT_EQ(missing.server, "smtp.fotolab.example");
    EXPECT_EQ(missing.mailbox, "zamowienia@fotolab.example");
    EXPECT_EQ(missing.port, 25);
}

} // namespace
} // namespace fotozam::order
