#pragma once

// The time an order's sessions keep: when a byte last moved, and the pauses before a new try. The
// program's is the steady clock, whose pauses call the wait hook as a connection's waits do; a
// test's moves on at once, so the pauses and the give-up are tried without waiting.

#include <chrono>

namespace fotozam::transmission {

class SessionTime {
public:
    virtual ~SessionTime() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    // Waits duration, calling the thread's wait hook at least every kWaitHookInterval (a customer's
    // stop throws from there).
    virtual void pause(std::chrono::milliseconds duration) const = 0;
};

// The steady clock and real pauses.
const SessionTime& steadyTime();

} // namespace fotozam::transmission
