#pragma once

// Decimal numbers as the customer's regional settings write them: prices read from the price list
// and amounts shown on the form.

#include <optional>
#include <string>
#include <string_view>

namespace fotozam {

// Optional blanks, an optional sign, digits with at most one decimal separator (the given one, and
// no other), an optional exponent ("E" or "e", an optional sign, digits), optional blanks, nothing
// else; at least one digit before the exponent. No such number gives no value.
std::optional<double> parseDecimal(std::string_view text, std::string_view decimalSeparator);

// A price from a file: parseDecimal with "," or "." as the separator, whichever it holds. A price
// list written with "," read as 0 on a desktop whose locale uses ".", and the customer could not
// send; there is no grouping, so either reads one way only.
std::optional<double> parsePrice(std::string_view text);

// The amount with at least one digit before the separator and exactly two after it, rounded half
// away from zero on its decimal value (1.005 shows as 1.01), a minus sign only when the rounded
// amount is below zero, no grouping.
std::string formatAmount(double amount, std::string_view decimalSeparator);

} // namespace fotozam
