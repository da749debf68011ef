/*
 * Tests how SessionGrowth decides how many FTP sessions to add. Each test feeds toAdd a series of
 * Looks (time, bytes sent, waiting photos and bytes, sessions logged in) and checks the counts it
 * returns. The helper moves the clock a fifth of kWindow at a time and sums the answers for each
 * window. The first test checks growth, the ceiling and the limits set by waiting work in a table;
 * the second checks when a window starts and that refused() stops growth.
 */
#include "transmission/SessionGrowth.h"

#include <gtest/gtest.h>

#include <vector>

namespace fotozam::transmission {
namespace {

using namespace std::chrono_literals;

struct Waiting {
    int photos = 100;
    std::uint64_t bytes = 1'000'000'000;
};

// The additions after each window of the given rates (bytes per window), looked at five times a
// window, every session logged in.
std::vector<int> additions(SessionGrowth& growth, const std::vector<std::uint64_t>& windowBytes, Waiting waiting = {})
{
    // sent starts at 1 because, as the second test shows, no window opens before a byte has gone;
    // loggedIn is 8, the largest ceiling in the cases.
    SessionGrowth::Look look{.sent = 1, .waitingPhotos = waiting.photos, .waitingBytes = waiting.bytes, .loggedIn = 8};
    (void)growth.toAdd(look);
    std::vector<int> added;
    for (const std::uint64_t bytes : windowBytes) {
        int inWindow = 0;
        for (int i = 0; i < 5; ++i) {
            look.now += SessionGrowth::kWindow / 5;
            // Integer division spreads a window's bytes over the five looks: 1090 becomes 218 per
            // look.
            look.sent += bytes / 5;
            inWindow += growth.toAdd(look);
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
        Waiting waiting = {};
    };
    // In the first row, 3 sessions with a ceiling of 8 add 3, then 2.
    const Case cases[] = {
        {"rising: 3, 6, 8", 3, 8, {1000, 2000, 2500, 3000}, {3, 2, 0, 0}},
        {"no rise after the first addition: it stays", 3, 8, {1000, 1050, 5000, 9000}, {3, 0, 0, 0}},
        {"a rise under a tenth is none", 2, 8, {1000, 1090, 2000}, {2, 0, 0}},
        {"the laboratory's number is the ceiling", 3, 3, {1000, 2000}, {0, 0}},
        {"no more than the photos waiting", 3, 8, {1000, 2000}, {1, 1}, {.photos = 1}},
        {"nothing waiting: none, and the next window still counts", 3, 8, {1000, 2000}, {0, 0}, {.photos = 0}},
        // 1000 bytes in 300 ms: what waits goes in under a second.
        {"what waits would soon be sent: none", 3, 8, {1000, 2000}, {0, 0}, {.photos = 10, .bytes = 3000}},
    };
    for (const Case& c : cases) {
        SessionGrowth growth(c.sessions, c.most);
        EXPECT_EQ(additions(growth, c.windows, c.waiting), c.added) << c.what;
    }
}

TEST(SessionGrowthTest, AWindowWaitsForTheFirstByteAndEveryLoginAndNoneFollowsARefusal)
{
    SessionGrowth growth(3, 8);
    SessionGrowth::Look look{.waitingPhotos = 100, .waitingBytes = 1'000'000'000, .loggedIn = 3};
    const auto at = [&](std::chrono::milliseconds later, std::uint64_t sent, int loggedIn) {
        look.now += later;
        look.sent = sent;
        look.loggedIn = loggedIn;
        return growth.toAdd(look);
    };
    EXPECT_EQ(at(2s, 0, 3), 0) << "logged in, nothing sent yet";
    EXPECT_EQ(at(100ms, 10, 3), 0) << "the first window starts";
    EXPECT_EQ(at(SessionGrowth::kWindow, 1000, 3), 3);
    // After 3 were added to 3, six logins are expected; four hold the window back.
    EXPECT_EQ(at(SessionGrowth::kWindow, 1100, 4), 0) << "two still logging in: no window";
    EXPECT_EQ(at(100ms, 1200, 6), 0) << "the window starts once all are in";
    EXPECT_EQ(at(SessionGrowth::kWindow, 3200, 6), 2) << "2000 over a window, against 990";

    SessionGrowth refused(3, 8);
    refused.refused();
    EXPECT_EQ(additions(refused, {1000, 2000}), (std::vector<int>{0, 0}));
}

} // namespace
} // namespace fotozam::transmission
