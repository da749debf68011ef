/*
 * Reads and writes decimals whatever the process's locale. parseDecimal rewrites the accepted
 * syntax into the "." form std::from_chars reads, and parsePrice picks the separator from the text
 * itself. formatAmount rounds on the fifteen digits snprintf prints rather than on the binary
 * value, then builds whole part and cents around the given separator.
 */
#include "common/LocaleNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fotozam {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipDigits(std::string_view text, std::size_t at)
{
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

} // namespace

std::optional<double> parseDecimal(std::string_view text, std::string_view decimalSeparator)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || decimalSeparator.empty())
        return std::nullopt;
    // The text is not all blanks here, so the trimmed view holds at least one character.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);

    // Rewritten in the plain form that from_chars reads, whatever the process's locale.
    std::string plain;
    std::size_t at = 0;
    // A leading "+" is dropped because from_chars does not accept one.
    if (text[at] == '+')
        ++at;
    else if (text[at] == '-')
        plain += text[at++];
    std::size_t end = skipDigits(text, at);
    std::size_t digits = end - at;
    plain.append(text.substr(at, end - at));
    at = end;
    if (text.substr(at, decimalSeparator.size()) == decimalSeparator) {
        at += decimalSeparator.size();
        end = skipDigits(text, at);
        digits += end - at;
        plain += '.';
        plain.append(text.substr(at, end - at));
        at = end;
    }
    // "," alone or "-" gives no digits and so no value, before any exponent is looked at.
    if (digits == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        plain += 'e';
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            plain += text[at++];
        end = skipDigits(text, at);
        if (end == at)
            return std::nullopt;
        plain.append(text.substr(at, end - at));
        at = end;
    }
    if (at != text.size())
        return std::nullopt;
    double value = 0;
    // A well-formed but out-of-range number such as "1e999" fails here and gives no value.
    if (std::from_chars(plain.data(), plain.data() + plain.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

std::optional<double> parsePrice(std::string_view text)
{
    // "1,5" is read with "," and "1.5" with "."; "1,000.5" is read with "," and so fails at the
    // ".".
    return parseDecimal(text, text.find(',') != std::string_view::npos ? "," : ".");
}

std::string formatAmount(double amount, std::string_view decimalSeparator)
{
    if (std::isnan(amount))
        return "NAN";
    if (std::isinf(amount))
        return amount < 0 ? "-INF" : "INF";

    // Fifteen significant digits, the precision a double holds for sure, then rounding on those.
    char scientific[32];
    std::snprintf(scientific, sizeof scientific, "%.14e", std::fabs(amount));
    std::string digits;
    // Skipping everything but digits also drops the decimal point, whatever character the locale
    // prints.
    for (const char* c = scientific; *c && *c != 'e'; ++c)
        if (isDigit(*c))
            digits += *c;
    // For 0.045, "4.50000000000000e-02" gives point -1, so two zeros are put in front: "00450…"
    // with point 1, kept "004", next digit 5, rounded to "005", shown as "0" and "05".
    int point = std::atoi(std::strchr(scientific, 'e') + 1) + 1;  // digits before the decimal point
    if (point < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    const auto kept = static_cast<std::size_t>(point) + 2;
    // Past fifteen digits (1e20 has point 21) the digits are padded with zeros up to the rounding
    // digit.
    if (digits.size() <= kept)
        digits.append(kept + 1 - digits.size(), '0');
    const bool roundUp = digits[kept] >= '5';
    digits.resize(kept);
    // The carry runs left over nines: 9.995 gives "999" rounded to "000", then a leading "1" and
    // point 2, so "10" and "00".
    for (auto i = kept; roundUp && i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            break;
        }
        digits[i] = '0';
        if (i == 0) {
            digits.insert(0, 1, '1');
            ++point;
        }
    }
    std::string whole = digits.substr(0, static_cast<std::size_t>(point));
    // Leading zeros go, but one digit always stays.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    const std::string cents = digits.substr(static_cast<std::size_t>(point), 2);
    // -0.001 rounds to "0.00" and so shows with no minus sign.
    const bool negative = amount < 0 && (whole != "0" || cents != "00");
    return (negative ? "-" : "") + whole + std::string(decimalSeparator) + cents;
}

} // namespace fotozam
