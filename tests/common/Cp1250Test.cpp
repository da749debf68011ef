/*
 * Tests the code-page conversion. Known strings must map exactly both ways, and every byte value
 * must survive a round trip through UTF-8. Characters the page lacks, and malformed UTF-8, become
 * question marks. holdsAll and the lower-casing functions accept or change only characters the
 * code page has.
 */
#include "common/Cp1250.h"

#include <gtest/gtest.h>

namespace fotozam::cp1250 {
namespace {

// A UTF-8 text and the code-page bytes expected for it.
struct Mapping {
    std::string utf8;
    std::string bytes;
};

TEST(Cp1250, ConvertsBothWaysForEveryPolishLetterAndTheTypographicMarks)
{
    const Mapping cases[] = {
        {"Zażółć gęślą jaźń", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"},
        {"ĄĆĘŁŃÓŚŹŻ", "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF"},
        {"€ „cytat” – ok…", "\x80 \x84" "cytat\x94 \x96 ok\x85"},
        {"plain ASCII 0-9 ~", "plain ASCII 0-9 ~"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromUtf8(c.utf8), c.bytes) << c.utf8;
        // Checking both directions makes each listed pair map one-to-one.
        EXPECT_EQ(toUtf8(c.bytes), c.utf8) << c.utf8;
    }
}

TEST(Cp1250, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // All 256 values, the zero byte included, since appending a char keeps it in the string.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(fromUtf8(toUtf8(all)), all);
}

TEST(Cp1250, MissingCharactersAndMalformedUtf8BecomeQuestionMarks)
{
    // Malformed input yields one mark per rejected byte: the overlong pair gives two and the
    // encoded surrogate gives three.
    const Mapping cases[] = {
        {"日本", "??"},
        {"emoji 😀!", "emoji ?!"},
        {"ß¤ñ", "\xDF\xA4?"},
        {"\xC3", "?"},              // cut sequence
        {"a\x80z", "a?z"},          // stray continuation byte
        {"\xC0\xAF", "??"},         // overlong "/"
        {"\xED\xA0\x80", "???"},    // surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromUtf8(c.utf8), c.bytes) << c.utf8;
}

TEST(Cp1250, HoldsAllOnlyWhenEveryCharacterIsInTheCodePage)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true}, {"Zażółć gęślą jaźń ß é ă ?", true}, {"Олена", false}, {"Ola 😀", false},
        {"Ålesund", false}, {"a\x80z", false}, {"\xC3", false},
    };
    for (const auto& [text, held] : cases)
        EXPECT_EQ(holdsAll(text), held) << text;
}

TEST(Cp1250, LowerCasesLettersOfTheCodePageOnly)
{
    EXPECT_EQ(lowerCaseText("ŁÓDŹ Żółw ŚĄĘĆŃ Poczta ÉŠ ×ß"), "łódź żółw śąęćń poczta éš ×ß");
    EXPECT_EQ(lowerCaseText("ÀДЖ日"), "ÀДЖ日") << "characters outside the code page stay";
    // lowerCase works on code-page bytes, while lowerCaseText works on UTF-8.
    EXPECT_EQ(lowerCase("DANE\xA3"), "dane\xB3");
}

} // namespace
} // namespace fotozam::cp1250
