#pragma once

// How sharp a photo will print at a chosen print size: the photo's pixels per inch on paper and the
// words the form shows for them.

#include <optional>
#include <string_view>

namespace fotozam::order {

struct PrintSize {
    double shortSideCm = 0;
    double longSideCm = 0;
};

// A print size as the size list names it, "10,2x15,2" or "20,3x30" (centimetres, either order, a
// comma or a dot before the decimals); nothing for any other text or a side that is not positive.
std::optional<PrintSize> parsePrintSize(std::string_view text);

// A photo of width x height pixels printed at size with its long side on the print's long side: the
// smaller of its two sides' pixels per inch. 0 for a photo without pixels.
double printResolution(int width, int height, const PrintSize& size);

enum class PrintQuality { VeryGood, Good, Sufficient, Poor };

// At least 300 ppi very good, 200 good, 150 sufficient, below that poor.
PrintQuality printQuality(double pixelsPerInch);

// "bardzo dobra jakość", "dobra jakość", "wystarczająca jakość" or
// "słaba jakość — odbitka może być nieostra".
std::string_view printQualityText(PrintQuality quality);

} // namespace fotozam::order
