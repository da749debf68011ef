#pragma once

// The local date and time, behind an interface so that tests can fix the moment.

namespace fotozam {

struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;

    // Earlier in time, field by field from the year down to the millisecond.
    friend bool operator<(const LocalDateTime& a, const LocalDateTime& b)
    {
        const int left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
        const int right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
        for (int i = 0; i < 7; ++i)
            if (left[i] != right[i])
                return left[i] < right[i];
        return false;
    }
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;
    // Minutes east of UTC at the current moment (Warsaw in winter: +60).
    virtual int utcOffsetMinutes() const = 0;
};

// The machine's clock and time zone.
class SystemClock : public Clock {
public:
    LocalDateTime now() const override;
    int utcOffsetMinutes() const override;
};

} // namespace fotozam
