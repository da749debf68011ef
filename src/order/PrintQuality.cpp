/*
 * Turns a size text into two sides in centimetres, a photo's pixels and a size into pixels per
 * inch, and that figure into one of four grades with its Polish wording. The functions share no
 * state; a caller chains parsePrintSize, printResolution, printQuality and printQualityText.
 */
#include "order/PrintQuality.h"

#include "common/LocaleNumbers.h"

#include <algorithm>

namespace fotozam::order {
namespace {

constexpr double kCentimetresPerInch = 2.54;

// The list writes sizes without blanks, which parsePrice would pass over.
std::optional<double> parseSide(std::string_view text)
{
    // Any blank or tab rejects the side before parsing, so "10 x15" gives nothing. A side of zero
    // or below is refused as well.
    const auto value = text.find_first_of(" \t") == std::string_view::npos ? parsePrice(text) : std::nullopt;
    return value && *value > 0 ? value : std::nullopt;
}

} // namespace

std::optional<PrintSize> parsePrintSize(std::string_view text)
{
    // Only the first lower-case x splits the text, so "10,2X15,2" gives nothing.
    const auto cross = text.find('x');
    if (cross == std::string_view::npos)
        return std::nullopt;
    const auto first = parseSide(text.substr(0, cross));
    const auto second = parseSide(text.substr(cross + 1));
    if (!first || !second)
        return std::nullopt;
    // Sorted, so "15x10" and "10x15" give the same size.
    return PrintSize{std::min(*first, *second), std::max(*first, *second)};
}

double printResolution(int width, int height, const PrintSize& size)
{
    if (width <= 0 || height <= 0 || size.shortSideCm <= 0)
        return 0;
    // Long side is paired with long side. A 4000x2000 photo on 10x15 cm gives 4000/(15/2.54) ≈ 677
    // and 2000/(10/2.54) ≈ 508, so the result is 508.
    const double longSidePpi = std::max(width, height) / (size.longSideCm / kCentimetresPerInch);
    const double shortSidePpi = std::min(width, height) / (size.shortSideCm / kCentimetresPerInch);
    return std::min(longSidePpi, shortSidePpi);
}

PrintQuality printQuality(double pixelsPerInch)
{
    // The thresholds are inclusive: exactly 200 is Good, while 199.9 is Sufficient.
    if (pixelsPerInch >= 300)
        return PrintQuality::VeryGood;
    if (pixelsPerInch >= 200)
        return PrintQuality::Good;
    if (pixelsPerInch >= 150)
        return PrintQuality::Sufficient;
    return PrintQuality::Poor;
}

std::string_view printQualityText(PrintQuality quality)
{
    switch (quality) {
    case PrintQuality::VeryGood: return "bardzo dobra jakość";
    case PrintQuality::Good: return "dobra jakość";
    case PrintQuality::Sufficient: return "wystarczająca jakość";
    // Poor breaks out to the final return, which also answers any value outside the four
    // enumerators.
    case PrintQuality::Poor: break;
    }
    return "słaba jakość — odbitka może być nieostra";
}

} // namespace fotozam::order
