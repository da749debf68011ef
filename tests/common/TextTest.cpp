/*
 * Checks the UTF-8 text helpers. Text is counted and cut by whole characters rather than bytes,
 * optionally under a byte limit as well. The file tests shortening a file name while keeping its
 * extension, showing byte counts in B, KB and MB, and splitting text at a delimiter string or at
 * any line end.
 */
#include "common/Text.h"

#include <gtest/gtest.h>

namespace fotozam {
namespace {

TEST(Text, CountsAndCutsWholeCharacters)
{
    EXPECT_EQ(characterCount("Żółć"), 4u);
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(leftCharacters("Żółć gęślą", 3), "Żół");
    EXPECT_EQ(leftCharacters("abc", 10), "abc");
    // "😀" is one character of four bytes, so two characters from the left are "a" and the whole
    // emoji.
    EXPECT_EQ(leftCharacters("a😀b", 2), "a😀");
    EXPECT_EQ(rightCharacters("Żółć gęślą", 3), "ślą");
    EXPECT_EQ(rightCharacters("abc", 10), "abc");

    // A byte limit never splits a character: "Ż", "ó", "ł" and "ć" take two bytes each.
    EXPECT_EQ(leftCharacters("Żółć", 10, 5), "Żó");
    EXPECT_EQ(leftCharacters("Żółć", 1, 5), "Ż");
    // A byte limit of 1 is smaller than any of these two-byte characters, so nothing fits and the
    // result is empty.
    EXPECT_EQ(leftCharacters("Żółć", 10, 1), "");
    EXPECT_EQ(rightCharacters("Żółć", 10, 5), "łć");
    EXPECT_EQ(rightCharacters("Żółć", 1, 5), "ć");
    EXPECT_EQ(rightCharacters("Żółć", 10, 1), "");
    // Five bytes hold "b" (one byte) and the four-byte emoji, and adding "a" would pass the limit.
    EXPECT_EQ(rightCharacters("a😀b", 10, 5), "😀b");
}

TEST(Text, ShortenedNamesKeepTheirExtension)
{
    // shortenedName cuts the stem so that the whole name has at most max characters, keeping the
    // extension. For example, "a.b.tiff" with 6 keeps ".tiff" and one stem character. When the
    // extension alone fills the limit, as in "x.rozszerzenie" with 5, the name is simply cut to
    // max characters.
    const struct {
        std::string_view name;
        std::size_t max;
        std::string_view shortened;
    } cases[] = {
        {"krótka.jpg", 40, "krótka.jpg"},
        {"Bardzo długa nazwa zdjęcia z wakacji w Zakopanem 2026.jpg", 40, "Bardzo długa nazwa zdjęcia z wakacji.jpg"},
        {"a.b.tiff", 6, "a.tiff"},
        {"bezrozszerzenia", 5, "bezro"},
        {"x.rozszerzenie", 5, "x.roz"},
        {"日本語の写真.jpeg", 7, "日本.jpeg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenedName(c.name, c.max), c.shortened) << c.name;
}

TEST(Text, ByteCountsReadAsTheCustomerReadsThem)
{
    // Below 1024 the count is whole bytes. Up to one MB it is kilobytes rounded to the nearest, so
    // 49 × 1024 + 512 rounds up to "50 KB", and 1024 × 1024 − 1 shows as "1024 KB" without moving
    // to MB. From one MB on, one decimal is shown after a comma.
    const std::pair<double, const char*> cases[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KB"}, {49 * 1024 + 511, "49 KB"}, {49 * 1024 + 512, "50 KB"},
        {1024 * 1024 - 1, "1024 KB"}, {1024 * 1024, "1,0 MB"}, {1.5 * 1024 * 1024, "1,5 MB"}, {2048.0 * 1024 * 1024, "2048,0 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(byteCountText(bytes), text) << bytes;
}

TEST(Text, SplitsAtDelimitersAndLineEnds)
{
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(splitAt("127,0,,1", ","), (Pieces{"127", "0", "", "1"}));
    EXPECT_EQ(splitAt("", ","), (Pieces{""}));
    // The delimiter is matched as a whole string, so "\r\n " is a single break here, while ",," in
    // the first case leaves an empty piece between two commas.
    EXPECT_EQ(splitAt("a\r\n b", "\r\n "), (Pieces{"a", "b"}));
    EXPECT_EQ(splitLines("a\r\nb\rc\nd"), (Pieces{"a", "b", "c", "d"}));
    // A final line end leaves an empty last piece, and "\r\n" counts as one end, so "\n\r\n" gives
    // three empty pieces.
    EXPECT_EQ(splitLines("a\r\n"), (Pieces{"a", ""}));
    EXPECT_EQ(splitLines("\n\r\n"), (Pieces{"", "", ""}));
    EXPECT_EQ(splitLines(""), (Pieces{""}));
}

} // namespace
} // namespace fotozam
