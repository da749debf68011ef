/*
 * Checks parseDecimal and formatAmount, the two conversions between numbers and text that take the
 * decimal separator as a parameter. Parsing accepts only the given separator and an optional
 * exponent, and returns nullopt for anything else; formatting rounds to two decimals.
 */
#include "common/LocaleNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fotozam {
namespace {

TEST(LocaleNumbers, ReadsDecimalsWithTheRegionalSeparatorOnly)
{
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // With "," as the separator, "0.45" and "1 000" fail because a point is not accepted in its
    // place and no group separator is read. "1e999" fails because it overflows a double, and a
    // lone "," fails because it has no digits on either side.
    const Case cases[] = {
        {"0,45", 0.45},   {"5", 5.0},        {" 12,5 ", 12.5},  {"-3,25", -3.25},  {"+2", 2.0},
        {"1,5E2", 150.0}, {"25e-1", 2.5},    {",5", 0.5},       {"5,", 5.0},       {"1E+1", 10.0},
        {"0.45", {}},     {"1 000", {}},     {"abc", {}},       {"", {}},          {"   ", {}},
        {",", {}},        {"1,2,3", {}},     {"1E", {}},        {"E5", {}},        {"--1", {}},
        {"1e999", {}},    {"5 zł", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDecimal(c.text, ","), c.value) << '"' << c.text << '"';
    EXPECT_EQ(parseDecimal("0.45", "."), 0.45);
    EXPECT_EQ(parseDecimal("0,45", "."), std::nullopt);
}

TEST(LocaleNumbers, FormatsAmountsWithTwoDecimals)
{
    struct Case {
        double amount;
        std::string text;
    };
    // Rows such as 1.005 giving "1,01" and 2.675 giving "2,68" expect halves to round away from
    // zero, even though those doubles lie just under the half. -0.001 prints "0,00" with no minus
    // sign, while -0.005 becomes "-0,01". Infinity is written as "INF".
    const Case cases[] = {
        {0, "0,00"},           {2.25, "2,25"},        {7.25, "7,25"},          {5, "5,00"},
        {0.45 * 5, "2,25"},    {1.005, "1,01"},       {0.125, "0,13"},         {2.675, "2,68"},
        {-2.25, "-2,25"},      {-0.001, "0,00"},      {-0.005, "-0,01"},       {9.999, "10,00"},
        {1234567.891, "1234567,89"}, {0.3 * 3, "0,90"}, {1e-20, "0,00"},       {99.995, "100,00"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatAmount(c.amount, ","), c.text) << c.amount;
    EXPECT_EQ(formatAmount(0.45, "."), "0.45");
}

} // namespace
} // namespace fotozam
