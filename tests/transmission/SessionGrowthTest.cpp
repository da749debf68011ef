#include "transmission/SessionGrowth.h"

#include <gtest/gtest.h>

#include <vector>

namespace fotozam::transmission {
namespace {

using namespace std::chrono_literals;

// The additions after each window of the given rates (bytes per window), looked at five times a window.
std::vector<int> additions(SessionGrowth& growth, const std::vector<std::uint64_t>& windowBytes, int waitingPhotos = 100)
{
    const SessionGrowth::Clock::time_point start{};
    std::uint64_t sent = 1;
    (void)growth.toAdd(start, sent, waitingPhotos, 8);
    std::vector<int> added;
    auto now = start;
    for (const std::uint64_t bytes : windowBytes) {
        int inWindow = 0;
        for (int look = 0; look < 5; ++look) {
            now += SessionGrowth::kWindow / 5;
            sent += bytes / 5;
            inWindow += growth.toAdd(now, sent, waitingPhotos, 8);
        }
        added.push_back(inWindow);
    }
    return added;
}

TEST(SessionGrowthTest, SessionsDoubleWhileTheRateRisesUpToTheCeiling)
{
    struct Case {
        const char* what;
        int sessions, most;
        std::vector<std::uint64_t> windows;
        std::vector<int> added;
        int waitingPhotos = 100;
    };
    const Case cases[] = {
        {"rising: 3, 6, 8", 3, 8, {1000, 2000, 2500, 3000}, {3, 2, 0, 0}},
        {"no rise after the first addition: it stays", 3, 8, {1000, 1050, 5000, 9000}, {3, 0, 0, 0}},
        {"a rise under a tenth is none", 2, 8, {1000, 1090, 2000}, {2, 0, 0}},
        {"the laboratory's number is the ceiling", 3, 3, {1000, 2000}, {0, 0}},
        {"no more than the photos waiting", 3, 8, {1000, 2000}, {1, 1}, 1},
        {"nothing waiting: none, and the next window still counts", 3, 8, {1000, 2000}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SessionGrowth growth(c.sessions, c.most);
        EXPECT_EQ(additions(growth, c.windows, c.waitingPhotos), c.added) << c.what;
    }
}

TEST(SessionGrowthTest, AWindowWaitsForTheFirstByteAndEveryLoginAndNoneFollowsARefusal)
{
    SessionGrowth growth(3, 8);
    auto now = SessionGrowth::Clock::time_point{};
    EXPECT_EQ(growth.toAdd(now += 2s, 0, 100, 3), 0) << "logged in, nothing sent yet";
    EXPECT_EQ(growth.toAdd(now += 100ms, 10, 100, 3), 0) << "the first window starts";
    EXPECT_EQ(growth.toAdd(now += SessionGrowth::kWindow, 1000, 100, 3), 3);
    EXPECT_EQ(growth.toAdd(now += SessionGrowth::kWindow, 1100, 100, 4), 0) << "two still logging in: no window";
    EXPECT_EQ(growth.toAdd(now += 100ms, 1200, 100, 6), 0) << "the window starts once all are in";
    EXPECT_EQ(growth.toAdd(now += SessionGrowth::kWindow, 3200, 100, 6), 2) << "2000 over a window, against 990";

    SessionGrowth refused(3, 8);
    refused.refused();
    EXPECT_EQ(additions(refused, {1000, 2000}), (std::vector<int>{0, 0}));
}

} // namespace
} // namespace fotozam::transmission
