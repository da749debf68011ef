#include "common/Clock.h"

#include <windows.h>

namespace fotozam {

LocalDateTime SystemClock::now() const
{
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// Windows keeps the zone as a bias that is subtracted from local time to give UTC.
int SystemClock::utcOffsetMinutes() const
{
    TIME_ZONE_INFORMATION zone{};
    const DWORD state = ::GetTimeZoneInformation(&zone);
    const LONG bias = zone.Bias + (state == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias
                                   : state == TIME_ZONE_ID_STANDARD ? zone.StandardBias
                                                                    : 0);
    return static_cast<int>(-bias);
}

} // namespace fotozam
