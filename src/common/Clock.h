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
    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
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
