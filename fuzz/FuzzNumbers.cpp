// Prices from the price list and amounts on the form: any text reads as a number or as none, and an
// amount written reads back within half a grosz.

#include "common/LocaleNumbers.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* separator : {",", ".", "\xC2\xA0"}) {
        const auto value = fotozam::parseDecimal(text, separator);
        if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e12)
            continue;
        const std::string shown = fotozam::formatAmount(*value, separator);
        const auto back = fotozam::parseDecimal(shown, separator);
        if (!back || std::fabs(*back - *value) > 0.005 + 1e-9 * std::fabs(*value))
            __builtin_trap();
    }
    return 0;
}
