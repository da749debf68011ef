/*
 * Supplies the real clock: now() reads the steady clock, and pause() waits through pauseLikeAWait
 * so the wait hook keeps running.
 */
#include "transmission/SessionTime.h"

#include "net/TcpConnection.h"

namespace fotozam::transmission {
namespace {

class SteadyTime final : public SessionTime {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    void pause(std::chrono::milliseconds duration) const override { net::pauseLikeAWait(duration); }
};

} // namespace

const SessionTime& steadyTime()
{
    // One instance, built on first use and shared by every caller.
    static const SteadyTime time;
    return time;
}

} // namespace fotozam::transmission
