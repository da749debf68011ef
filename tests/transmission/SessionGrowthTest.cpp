#include "transmission/SessionGrowth.h"

#include <gtest/gtest.h>

#include <vector>

namespace fotozam::transmission {
namespace {

using namespace std::chrono_literals;

// The additions after each window of the given rates (bytes per window), looked at every 100 ms.
std::vector<int> additions(SessionGrowth& growth, const std::vector<std::uint64_t>& windowBytes, int waitingPhotos = 100)
{
    const SessionGrowth::Clock::time_point start{};
    std::uint64_t sent = 1;
    (void)growth.toAdd(start, sent, waitingPhotos);
    std::vector<int> added;
    auto now = start;
    for (const std::uint64_t bytes : windowBytes) {
        int inWindow = 0;
        for (int look = 0; look < 5; ++look) {
            now += 100ms;
            sent += bytes / 5;
            inWindow += growth.toAdd(now, sent, waitingPhotos);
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

TEST(SessionGrowthTest, NoWindowBeforeTheFirstByteAndNoneAfterARefusal)
{
    SessionGrowth waiting(3, 8);
    const SessionGrowth::Clock::time_point start{};
    EXPECT_EQ(waiting.toAdd(start + 2s, 0, 100), 0) << "logging in";
    EXPECT_EQ(waiting.toAdd(start + 2s + 100ms, 10, 100), 0) << "the first window starts";
    EXPECT_EQ(waiting.toAdd(start + 2s + 700ms, 1000, 100), 3);

    SessionGrowth refused(3, 8);
    refused.refused();
    EXPECT_EQ(additions(refused, {1000, 2000}), (std::vector<int>{0, 0}));
}

} // namespace
} // namespace fotozam::transmission
