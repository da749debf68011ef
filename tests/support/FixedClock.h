#pragma once

// A clock that shows the moment a test gives it.

#include "common/Clock.h"

namespace fotozam::test {

class FixedClock : public Clock {
public:
    explicit FixedClock(LocalDateTime moment, int utcOffset = 60) : moment_(moment), utcOffset_(utcOffset) {}
    LocalDateTime now() const override { return moment_; }
    int utcOffsetMinutes() const override { return utcOffset_; }
    void set(LocalDateTime moment) { moment_ = moment; }

private:
    LocalDateTime moment_;
    int utcOffset_;
};

} // namespace fotozam::test
