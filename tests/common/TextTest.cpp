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
    EXPECT_EQ(leftCharacters("a😀b", 2), "a😀");
}

} // namespace
} // namespace fotozam
