#include "transmission/Pace.h"

#include <gtest/gtest.h>

namespace fotozam::transmission {
namespace {

TEST(Pace, ThePhotoTheSpeedAndTheTimeLeft)
{
    constexpr std::uint64_t MiB = 1024 * 1024;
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

} // namespace
} // namespace fotozam::transmission
