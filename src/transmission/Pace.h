#pragma once

// The line under the progress bar while the photos go: which photo, how fast, how long still.

#include "transmission/Progress.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace fotozam::transmission {

// "Zdjęcie 3 z 20 · 4,2 MB/s · pozostało ok. 3 min". Without a speed (0: not known yet) only the
// photo; while the order waits to connect again, the photo and that it waits. Speeds below 1 MB/s in KB/s; time left rounded up to 5 s under a minute, to minutes under
// an hour, then hours and minutes.
std::string paceText(const OrderBytes& bytes, double bytesPerSecond);

// The order's speed over its last seconds, from the bytes told at the moments the caller hands in.
class SpeedMeter {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::seconds kWindow{3};
    // More at once than any network moves between two tellings: an order taken up again starts from
    // what the server holds.
    static constexpr std::uint64_t kJump = 4 << 20;

    // The bytes as told at a moment. A jump, bytes that go back or a wait to connect again start the
    // measure anew.
    void record(TimePoint at, const OrderBytes& bytes);
    // Bytes a second from the last telling before the last kWindow (or the first) up to at; 0 while that
    // spans 0.2 s or less.
    double bytesPerSecond(TimePoint at) const;

private:
    std::deque<std::pair<TimePoint, std::uint64_t>> recent_;
};

} // namespace fotozam::transmission
