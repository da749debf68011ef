#include "transmission/Pace.h"

#include <cmath>
#include <cstdio>

namespace fotozam::transmission {
namespace {

std::string speedText(double bytesPerSecond)
{
    constexpr double kKilo = 1024, kMega = 1024 * 1024;
    char text[32];
    if (bytesPerSecond < kMega) {
        std::snprintf(text, sizeof text, "%.0f KB/s", std::max(1.0, std::round(bytesPerSecond / kKilo)));
        return text;
    }
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / kMega);
    std::string out = text;
    out[out.find('.')] = ',';
    return out;
}

std::string timeLeftText(double seconds)
{
    const auto whole = static_cast<long long>(std::ceil(seconds));
    if (whole < 60)
        return std::to_string(std::max(5LL, (whole + 4) / 5 * 5)) + " s";
    const long long minutes = (whole + 59) / 60;
    if (minutes < 60)
        return std::to_string(minutes) + " min";
    return std::to_string(minutes / 60) + " godz. " + std::to_string(minutes % 60) + " min";
}

} // namespace

std::string paceText(const OrderBytes& bytes, double bytesPerSecond)
{
    std::string text = "Zdjęcie " + std::to_string(bytes.photo) + " z " + std::to_string(bytes.photos);
    if (bytesPerSecond <= 0)
        return text;
    text += " · " + speedText(bytesPerSecond);
    const double left = bytes.total > bytes.sent ? static_cast<double>(bytes.total - bytes.sent) : 0;
    return text + " · pozostało ok. " + timeLeftText(left / bytesPerSecond);
}

} // namespace fotozam::transmission
