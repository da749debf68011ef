#pragma once

// The order's sessions' time as a test keeps it: it stands still but for the pauses, which pass at
// once, and what the test moves it on by (a server silent for a minute).

#include "transmission/SessionTime.h"

#include <atomic>
#include <chrono>

namespace fotozam::test {

class SteppedTime final : public transmission::SessionTime {
public:
    std::chrono::steady_clock::time_point now() const override
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(passed_.load()));
    }
    void pause(std::chrono::milliseconds duration) const override
    {
        paused_ += duration.count();
        passed_ += duration.count();
    }
    void advance(std::chrono::milliseconds duration) { passed_ += duration.count(); }
    std::chrono::milliseconds paused() const { return std::chrono::milliseconds(paused_.load()); }

private:
    mutable std::atomic<long long> passed_{0};
    mutable std::atomic<long long> paused_{0};
};

} // namespace fotozam::test
