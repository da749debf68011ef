#include "transmission/SessionGrowth.h"

#include <algorithm>

namespace fotozam::transmission {

int SessionGrowth::toAdd(const Look& look)
{
    const auto [now, sent, waitingPhotos, waitingBytes, loggedIn] = look;
    if (settled())
        return 0;
    // A login's round trips would count against the sessions that are still logging in.
    if (!measuring_ || loggedIn < running_) {
        measuring_ = sent > 0 && loggedIn >= running_;
        windowStart_ = now;
        windowSent_ = sent;
        return 0;
    }
    const auto elapsed = now - windowStart_;
    if (elapsed < kWindow)
        return 0;
    // A session that left gives its photo's bytes back: the sum may fall.
    const double rate = static_cast<double>(sent > windowSent_ ? sent - windowSent_ : 0)
                        / std::chrono::duration<double>(elapsed).count();
    windowStart_ = now;
    windowSent_ = sent;
    if (rateBefore_ > 0 && rate < rateBefore_ * 1.1) {
        done_ = true;
        return 0;
    }
    rateBefore_ = rate;
    const int added = std::min({running_, most_ - running_, waitingPhotos});
    if (added <= 0 || static_cast<double>(waitingBytes) < rate * std::chrono::duration<double>(kWorthALogin).count())
        return 0;
    running_ += added;
    return added;
}

} // namespace fotozam::transmission
