#pragma once

// When an order adds sessions: the order's rate is measured over windows of kWindow, each one from
// a moment every session started is logged in and a byte has gone; after each window in which the rate rose by a tenth or more over the one
// before the last addition (or after the first window), the sessions double, up to the most allowed
// and to the photos still waiting. Once a window shows no such rise, or the server refused a session,
// the number stays for the rest of the order.

#include <chrono>
#include <cstdint>

namespace fotozam::transmission {

class SessionGrowth {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kWindow = std::chrono::milliseconds(300);

    // sessions: how many run at first; mostSessions: the ceiling.
    SessionGrowth(int sessions, int mostSessions) : running_(sessions), most_(mostSessions) {}

    // Told, as the order goes, the bytes its sessions have sent so far at now, how many photos no
    // session has taken yet and how many sessions are logged in; the number of sessions to add at
    // once (0: none).
    int toAdd(Clock::time_point now, std::uint64_t sent, int waitingPhotos, int loggedIn);
    // The server refused a further session: no more are added.
    void refused() { done_ = true; }

private:
    int running_;
    const int most_;
    bool done_ = false;
    bool measuring_ = false;  // a window is under way
    Clock::time_point windowStart_;
    std::uint64_t windowSent_ = 0;
    double rateBefore_ = 0;  // bytes a second in the window before the last addition; 0: none yet
};

} // namespace fotozam::transmission
