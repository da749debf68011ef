/*
 * Checks isEmailAddress against a table of texts and expected answers. A plain local part, one @
 * and a dotted domain pass. The table rejects spaces, tabs, non-ASCII letters, a doubled or empty
 * side of @, leading, trailing or doubled dots, a domain without a dot, and the empty text.
 */
#include "order/EmailAddress.h"

#include <gtest/gtest.h>

namespace fotozam::order {
namespace {

TEST(EmailAddress, TakesOnlyThePlainFormALaboratoryCanAnswer)
{
    const std::pair<const char*, bool> cases[] = {
        {"jan@example.pl", true},
        {"jan.kowalski+zdjecia@poczta.example.com.pl", true},
        {"J_K-1@x.io", true},
        {"Zażółć gęślą jaźń", false},
        {"jan kowalski@example.pl", false},
        {"jan@example.pl ", false},
        {"jań@example.pl", false},
        {"jan@example", false},
        {"jan@@example.pl", false},
        {"jan@x@example.pl", false},
        {"@example.pl", false},
        {"jan@", false},
        {"jan@.example.pl", false},
        {"jan@example.pl.", false},
        {"jan@example..pl", false},
        {"jan.example.pl", false},
        {"jan@exa\tmple.pl", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(isEmailAddress(text), valid) << text;
}

} // namespace
} // namespace fotozam::order
