/*
 * Turns the OrderBytes a Progress is told into the line under the bar. paceText joins the photo
 * count, the speed and the time left; SpeedMeter works out the speed from the byte counts the
 * caller records with their moments.
 */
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
    // Rounded up to whole seconds, then under a minute up to a multiple of 5, with 5 at least: 13
    // s gives (13+4)/5*5 = 15 s, and 0 s gives 5 s.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    if (whole < 60)
        return std::to_string(std::max(5LL, (whole + 4) / 5 * 5)) + " s";
    // Minutes are rounded up too: 61 s gives 2 min, and 3700 s gives 62 min, shown as 1 godz. 2
    // min.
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
    // More bytes sent than the total counts as nothing left.
    const double left = bytes.total > bytes.sent ? static_cast<double>(bytes.total - bytes.sent) : 0;
    return text + " · pozostało ok. " + timeLeftText(left / bytesPerSecond);
}

void SpeedMeter::record(TimePoint at, const OrderBytes& bytes)
{
    if (bytes.waiting || (!recent_.empty() && (bytes.sent < recent_.back().second || bytes.sent - recent_.back().second > kJump)))
        recent_.clear();
    recent_.emplace_back(at, bytes.sent);
    // Drops the oldest tellings only while the second one is older than kWindow, so the front
    // stays the last telling before the window, or the first one.
    while (recent_.size() > 2 && at - recent_[1].first > kWindow)
        recent_.pop_front();
}

double SpeedMeter::bytesPerSecond(TimePoint at) const
{
    if (recent_.size() < 2 || recent_.back().second < recent_.front().second)
        return 0;
    const std::chrono::duration<double> span = at - recent_.front().first;
    return span.count() > 0.2 ? static_cast<double>(recent_.back().second - recent_.front().second) / span.count() : 0;
}

} // namespace fotozam::transmission
