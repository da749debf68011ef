#pragma once

// When an order adds sessions: the order's rate is measured over windows of kWindow, each one from
// a moment every session started is logged in and a byte has gone; after each window in which the
// rate rose by a tenth or more over the one before the last addition (or after the first window),
// the sessions double, up to the most allowed and to the photos still waiting, unless what waits
// would be sent at that rate within kWorthALogin (new sessions would only log in and out). Once a
// window shows no such rise, or the server refused a session, the number stays for the rest of the
// order.

#include <chrono>
#include <cstdint>

namespace fotozam::transmission {

class SessionGrowth {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kWindow = std::chrono::milliseconds(300);
    static constexpr auto kWorthALogin = std::chrono::milliseconds(1000);

    // sessions: how many run at first; mostSessions: the ceiling.
    SessionGrowth(int sessions, int mostSessions) : running_(sessions), most_(mostSessions) {}

    // What the order tells as it goes.
    struct Look {
        Clock::time_point now = {};
        std::uint64_t sent = 0;           // bytes its sessions have sent so far
        int waitingPhotos = 0;            // photos no session has taken yet
        std::uint64_t waitingBytes = 0;   // and their bytes
        int loggedIn = 0;                 // sessions logged in
    };
    // The number of sessions to add at once (0: none).
    int toAdd(const Look& look);
    // The server refused a further session: no more are added.
    void refused() { done_ = true; }
    // Whether no more will be added, whatever the order tells.
    bool settled() const { return done_ || running_ >= most_; }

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
