#pragma once

// Dates and times written by format patterns of the regional settings' kind: "yyyy" year, "yy" its
// last two digits, "mm"/"m" month (minutes when the nearest letter before is an hour), "dd"/"d" day,
// "hh"/"h" hour, "nn"/"n" minutes, "ss"/"s" seconds, "AMPM" the designator (and a 12-hour clock),
// "/" the date separator, ":" the time separator; letters in either case; anything else copied.

#include "common/Clock.h"
#include "common/Regional.h"

#include <string>
#include <string_view>

namespace fotozam {

std::string formatDateTime(std::string_view pattern, const LocalDateTime& moment, const Regional& regional);

} // namespace fotozam
