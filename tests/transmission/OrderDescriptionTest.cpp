/*
 * Tests the order description sent with each order and the order name used as its server
 * directory. The description holds header fields from OrderDetails and one padded line per photo,
 * with CRLF line ends. The name is a timestamp stem followed by limited characters, kept within a
 * byte length. A fixed clock makes the date and time parts known; the file also covers the padding
 * helpers and date patterns written with a Regional format set.
 */
#include "transmission/OrderDescription.h"

#include "common/DateTimeFormat.h"
#include "support/FixedClock.h"

#include <gtest/gtest.h>

namespace fotozam::transmission {
namespace {

// The address holds two lines joined by a bare line feed, which the description writes with CRLF
// like every other line.
OrderDetails details()
{
    OrderDetails d;
    d.firstName = "Łukasz";
    d.surname = "Nowak Żak";
    d.address = "ul. Długa 1\n00-001 Warszawa";
    d.email = "lukasz@example.pl";
    d.phone = "600 100 200";
    d.remarks = "";
    d.shippingPrice = "5,00";
    d.photosPrice = "2,25";
    d.totalPrice = "7,25";
    d.pickup = "Poczta";
    d.printSize = "10,2x15,2";
    d.paper = "Matowy";
    return d;
}

// Ilosc is optional; a photo without it gets an empty count column, as the third photo line below
// shows.
order::PhotoRecord photo(const std::string& nazwa, std::optional<int> quantity)
{
    order::PhotoRecord record;
    record.Nazwa = nazwa;
    record.Ilosc = quantity;
    return record;
}

TEST(OrderDescription, HoldsTheHeaderAndOneLinePerPhoto)
{
    test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    Regional formats = Regional::polish();
    OrderDescription description(details(), clock, formats);
    description.addLoosePhotoLine(photo("a.jpg", 3), {"", "a.jpg"});
    description.addFolderPhotoLine(photo("łąka.jpg", 12345), {"_home_ala_Foto_", "łąka.jpg"});
    description.addLoosePhotoLine(photo("pusty.jpg", std::nullopt), {"", "pusty.jpg"});
    // Counts are padded on the left to 4 places, and 12345 is kept whole. A folder photo's name is
    // padded on the right to 40 letters (8 plus 32 spaces) before its Katalog field. Loose photo
    // lines get no name padding.
    EXPECT_EQ(description.text(),
              "Data: 09.12.2026\r\n"
              "Godz: 09:05:07\r\n"
              "Imię: Łukasz\r\n"
              "Nazwisko: Nowak Żak\r\n"
              "Adres: \r\n"
              "ul. Długa 1\r\n00-001 Warszawa\r\n"
              "\r\n"
              "Mail: lukasz@example.pl\r\n"
              "Tel: 600 100 200\r\n"
              "Uwagi: \r\n"
              "\r\n"
              "---------------------\r\n"
              "CenaP: 5,00\r\n"
              "CenaZ: 2,25\r\n"
              "CenaR: 7,25\r\n"
              "---------------------\r\n"
              "Odbiór: Poczta\r\n"
              "Rozmiar: 10,2x15,2\r\n"
              "Papier: Matowy\r\n"
              "---------------------\r\n"
              "Sztuk:    3 Plik: a.jpg\r\n"
              "Sztuk: 12345 Plik: łąka.jpg" + std::string(32, ' ') + " Katalog: _home_ala_Foto_\r\n"
              "Sztuk:      Plik: pusty.jpg\r\n");
}

TEST(OrderDescription, AnAddressEndingInALineBreakGivesTwoEmptyLines)
{
    test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    Regional formats = Regional::polish();
    OrderDetails d = details();
    d.address = "ul. Długa 1\n";
    const std::string text = OrderDescription(d, clock, formats).text();
    // Each address line ends in CRLF, including the empty line after the final break. The blank
    // line that always follows the address then adds the second empty line.
    EXPECT_NE(text.find("Adres: \r\nul. Długa 1\r\n\r\n\r\nMail:"), std::string::npos) << text;
}

TEST(OrderDescription, TheOrderNameAndTheFormatsOfARun)
{
    test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    Regional formats = Regional::polish();
    const OrderDetails d = details();

    OrderDescription first(d, clock, formats);
    // The name joins the stem, the first name and the surname with underscores, with the Polish
    // letters made Latin.
    const OrderName name = makeOrderName(d, clock, formats);
    EXPECT_EQ(name.name, "2026_12_09_09_05_07_Lukasz_Nowak_Zak");
    EXPECT_EQ(name.stem, "2026_12_09_09_05_07");
    EXPECT_TRUE(first.text().starts_with("Data: 09.12.2026\r\nGodz: 09:05:07\r\n")) << "the first order in regional formats";

    // Regression: the name's formats stayed switched, and from the second order of a run on the
    // description said "Data: 2026_12_09 / Godz: 09_05_07".
    OrderDescription second(d, clock, formats);
    // makeOrderName ran between the two descriptions on the same formats object, yet the second
    // description must still open with the regional date and time.
    EXPECT_TRUE(second.text().starts_with("Data: 09.12.2026\r\nGodz: 09:05:07\r\n")) << "every order as the first";
}

// Regression: "Nowak/Kowalska" named a directory the server could not make, on every send.
TEST(OrderDescription, TheOrderNameIsInServerForm)
{
    test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    Regional formats = Regional::polish();
    OrderDetails d = details();
    d.firstName = "Ørjan";
    d.surname = "Nowak/Kowalska: \"Ж\"";
    // Ø becomes O and Ж becomes Z. The slash, the colon, the space and each quote become one
    // underscore apiece.
    EXPECT_EQ(makeOrderName(d, clock, formats).name, "2026_12_09_09_05_07_Orjan_Nowak_Kowalska___Z_");
}

// Regression: names of 116 and 126 letters made a directory name the server refused on every send.
TEST(OrderDescription, AnOrderNameOverWhatAServerHoldsLosesTheEndOfTheNames)
{
    test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
    Regional formats = Regional::polish();
    OrderDetails d = details();
    d.firstName = std::string(116, 'a');
    d.surname = std::string(126, 'b');
    // The name is cut to 255 bytes: the 20-byte stem with its underscore, all 116 letters of the
    // first name, an underscore, then 118 of the surname's 126 letters.
    EXPECT_EQ(makeOrderName(d, clock, formats).name, "2026_12_09_09_05_07_" + std::string(116, 'a') + "_" + std::string(118, 'b'));

    // "Ö" and "ß" stay as they are and take two bytes each; no letter is split.
    d.firstName = "Jan";
    std::string surname;
    for (int i = 0; i < 120; ++i)
        surname += "Öß";
    d.surname = surname;
    std::string kept;
    for (int i = 0; i < 57; ++i)
        kept += "Öß";
    // The 24 bytes before the surname plus 57 pairs of 4 bytes make 252. One more Ö reaches 254,
    // and the ß after it would pass 255, so that ß is left out whole.
    EXPECT_EQ(makeOrderName(d, clock, formats).name, "2026_12_09_09_05_07_Jan_" + kept + "Ö") << "254 bytes";

    d.firstName = "Ala";
    d.surname = "Nowak";
    EXPECT_EQ(makeOrderName(d, clock, formats).name, "2026_12_09_09_05_07_Ala_Nowak") << "a name that fits is unchanged";
}

TEST(OrderDescription, PaddingNeverCuts)
{
    // Padding only adds spaces and never cuts. PadRight counts letters, so the 4-letter, 6-byte
    // word gets two spaces.
    EXPECT_EQ(PadLeft("3", 4), "   3");
    EXPECT_EQ(PadLeft("12345", 4), "12345");
    EXPECT_EQ(PadRight("łąka", 6), "łąka  ");
    EXPECT_EQ(PadRight("", 2), "  ");
}

TEST(DateTimeFormat, WritesPatternsWithTheCurrentSeparators)
{
    const LocalDateTime moment{2026, 3, 4, 15, 6, 7, 0};
    Regional us = Regional::fromLocaleInfo(".", "%m/%d/%Y", "%I:%M:%S %p", "AM", "PM");
    const std::pair<std::string, std::string> cases[] = {
        {"dd/mm/yyyy", "04.03.2026"}, {"yyyy/mm/dd", "2026.03.04"}, {"hh:mm:ss", "15:06:07"},
        {"h:nn", "15:06"}, {"d/m/yy", "4.3.26"}, {"YYYY-MM-DD", "2026-03-04"}, {"mm hh:mm", "03 15:06"},
    };
    // With Polish formats a slash in the pattern becomes a dot and letter case does not matter. mm
    // right after an hour means minutes, elsewhere the month, and nn also means minutes. Single
    // letters give numbers without a leading zero.
    for (const auto& [pattern, text] : cases)
        EXPECT_EQ(formatDateTime(pattern, moment, Regional::polish()), text) << pattern;
    EXPECT_EQ(formatDateTime(us.longTimeFormat, moment, us), "03:06:07 PM");
    EXPECT_EQ(formatDateTime(us.shortDateFormat, moment, us), "03/04/2026");
}

} // namespace
} // namespace fotozam::transmission
