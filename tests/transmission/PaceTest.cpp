/*
 * Tests the progress line shown while an order is sent, and the SpeedMeter whose speed it shows.
 * The line gives the photo number, and once a speed is known it adds the speed and the time left.
 * The meter measures only recent bytes and starts again after a jump, a fall in the count or a
 * wait.
 */
#include "transmission/Pace.h"

#include <gtest/gtest.h>

namespace fotozam::transmission {
namespace {

TEST(Pace, ThePhotoTheSpeedAndTheTimeLeft)
{
    constexpr std::uint64_t MiB = 1024 * 1024;
    // Time left is the remaining bytes over the speed, never under 5 s. Below a minute it is
    // rounded up to a multiple of 5 s, so 100 MiB at 4.2 MiB/s is 23.8 s, shown as 25 s. From a
    // minute on it is rounded up to whole minutes, so 61 s shows 2 min and 20480 s shows 5 godz.
    // 42 min. From 1 MiB/s the speed shows one decimal in MB; below that it shows whole KB of 1024
    // bytes. The waiting flag replaces speed and time with a waiting text.
    const struct {
        OrderBytes bytes;
        double speed;
        const char* text;
    } cases[] = {
        {{3, 20, 0, 100 * MiB}, 0, "Zdjęcie 3 z 20"},
        {{3, 20, 0, 100 * MiB}, 4.2 * MiB, "Zdjęcie 3 z 20 · 4,2 MB/s · pozostało ok. 25 s"},
        {{3, 20, 90 * MiB, 100 * MiB}, 1 * MiB, "Zdjęcie 3 z 20 · 1,0 MB/s · pozostało ok. 10 s"},
        {{1, 2, 0, 1000}, 1000, "Zdjęcie 1 z 2 · 1 KB/s · pozostało ok. 5 s"},
        {{1, 300, 0, 2000 * MiB}, 850 * 1024, "Zdjęcie 1 z 300 · 850 KB/s · pozostało ok. 41 min"},
        {{1, 300, 0, 2000 * MiB}, 100 * 1024, "Zdjęcie 1 z 300 · 100 KB/s · pozostało ok. 5 godz. 42 min"},
        {{300, 300, 2000 * MiB, 2000 * MiB}, 5 * MiB, "Zdjęcie 300 z 300 · 5,0 MB/s · pozostało ok. 5 s"},
        {{2, 3, 0, 60 * MiB}, 1 * MiB, "Zdjęcie 2 z 3 · 1,0 MB/s · pozostało ok. 1 min"},
        {{2, 3, 0, 61 * MiB}, 1 * MiB, "Zdjęcie 2 z 3 · 1,0 MB/s · pozostało ok. 2 min"},
        // A pause to connect again: no speed that falls, no time left that grows.
        {{2, 3, 0, 61 * MiB, true}, 1 * MiB, "Zdjęcie 2 z 3 · czekam na połączenie"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paceText(c.bytes, c.speed), c.text);
}

TEST(Pace, TheSpeedIsOfTheLastSecondsAndAJumpOrAWaitStartsItAnew)
{
    using namespace std::chrono_literals;
    const SpeedMeter::TimePoint start;
    // Speed counts only samples from about the last five seconds. At 6 s, the sample at 1 s counts
    // and the one at 0 does not, giving 4000 bytes over 5 s, which is 800 B/s. A span as short as
    // 150 ms gives no speed.
    const struct {
        const char* what;
        std::vector<std::pair<std::chrono::milliseconds, std::uint64_t>> told;
        std::chrono::milliseconds at;
        double speed;
    } cases[] = {
        {"nothing yet", {}, 1s, 0},
        {"one telling", {{0ms, 1000}}, 1s, 0},
        {"too short to tell", {{0ms, 0}, {100ms, 1000}}, 150ms, 0},
        {"a steady second", {{0ms, 0}, {500ms, 500}, {1000ms, 1000}}, 1s, 1000},
        {"slowing while nothing comes", {{0ms, 0}, {1000ms, 1000}}, 2s, 500},
        {"only the last seconds count", {{0ms, 0}, {1000ms, 100000}, {5000ms, 102000}, {6000ms, 104000}}, 6s, 800},
        {"a jump starts anew", {{0ms, 0}, {1000ms, 1000}, {2000ms, 10 << 20}, {3000ms, (10 << 20) + 4000}}, 3s, 4000},
        {"bytes going back start anew", {{0ms, 5000}, {1000ms, 1000}, {2000ms, 3000}}, 2s, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpeedMeter meter;
        for (const auto& [when, sent] : c.told)
            meter.record(start + when, {.sent = sent});
        EXPECT_DOUBLE_EQ(meter.bytesPerSecond(start + c.at), c.speed);
    }
    SpeedMeter waiting;
    waiting.record(start, {.sent = 0});
    waiting.record(start + 1s, {.sent = 1000, .waiting = true});
    EXPECT_EQ(waiting.bytesPerSecond(start + 1s), 0) << "a pause to connect again is no speed";
}

} // namespace
} // namespace fotozam::transmission
