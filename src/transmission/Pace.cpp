#include "transmission/Pace.h"

#include "common/Text.h"

#include <cmath>

namespace fotozam::transmission {
namespace {

// Never below "1 KB/s": a speed shown in bytes would only flicker.
std::string speedText(double bytesPerSecond)
{
    return byteCountText(std::max(bytesPerSecond, 1024.0)) + "/s";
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
    if (bytes.waiting)
        return text + " · czekam na połączenie";
    if (bytesPerSecond <= 0)
        return text;
    text += " · " + speedText(bytesPerSecond);
    const double left = bytes.total > bytes.sent ? static_cast<double>(bytes.total - bytes.sent) : 0;
    return text + " · pozostało ok. " + timeLeftText(left / bytesPerSecond);
}

} // namespace fotozam::transmission
