/*
 * Reads the POSIX real-time clock and converts it to local time in the system's time zone, for the
 * moment and the UTC offset.
 */
#include "common/Clock.h"

#include <ctime>

namespace fotozam {
namespace {

// nanoseconds may be null when only the broken-down time is wanted.
std::tm localNow(long* nanoseconds)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    if (nanoseconds)
        *nanoseconds = now.tv_nsec;
    return local;
}

} // namespace

LocalDateTime SystemClock::now() const
{
    long nanoseconds = 0;
    const std::tm t = localNow(&nanoseconds);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
            static_cast<int>(nanoseconds / 1'000'000)};
}

int SystemClock::utcOffsetMinutes() const
{
    // tm_gmtoff is in seconds east of UTC, so 3600 becomes +60.
    return static_cast<int>(localNow(nullptr).tm_gmtoff / 60);
}

} // namespace fotozam
