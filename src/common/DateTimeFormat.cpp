/*
 * Formats a moment by walking the pattern in runs of one repeated letter, case ignored, and
 * turning each run into a zero-padded field. An "AMPM" anywhere switches the whole pattern to a
 * 12-hour clock. The afterHour flag carries state between runs, so that "m" means minutes when the
 * last field written was an hour.
 */
#include "common/DateTimeFormat.h"

#include <cctype>
#include <cstdio>

namespace fotozam {
namespace {

// digits is the minimum width: 7 with 2 gives "07", with 1 gives "7"; wider values are never cut.
std::string number(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", digits, value);
    return text;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

std::string formatDateTime(std::string_view pattern, const LocalDateTime& moment, const Regional& regional)
{
    bool twelveHour = false;
    for (std::size_t i = 0; i < pattern.size() && !twelveHour; ++i)
        twelveHour = startsWithIgnoringCase(pattern.substr(i), "ampm");
    // On the 12-hour clock, hours 0 and 12 show as 12 and 13 as 1.
    const int hour = twelveHour ? (moment.hour % 12 == 0 ? 12 : moment.hour % 12) : moment.hour;

    std::string out;
    bool afterHour = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const std::string_view rest = pattern.substr(i);
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
        // A run counts consecutive equal letters, case ignored: "yyyy" gives 4.
        std::size_t run = 1;
        while (run < rest.size() && std::tolower(static_cast<unsigned char>(rest[run])) == letter)
            ++run;
        // Checked before the switch, so the designator's "m" is never read as a month.
        if (startsWithIgnoringCase(rest, "ampm")) {
            out += moment.hour < 12 ? regional.amDesignator : regional.pmDesignator;
            i += 4;
            continue;
        }
        switch (letter) {
        case 'y':
            // Three or more y's give four digits; one or two give the last two, so 2024 gives
            // "24".
            out += run >= 3 ? number(moment.year, 4) : number(moment.year % 100, 2);
            afterHour = false;
            break;
        case 'm':
            // A longer run is cut to two, and the rest starts a new run: "mmm" in March gives
            // "033", both as months, since the first run clears afterHour.
            run = std::min<std::size_t>(run, 2);
            // Separators and copied characters leave afterHour as it was, so "hh:mm" gives minutes
            // while "dd/mm" gives the month.
            out += afterHour ? number(moment.minute, static_cast<int>(run)) : number(moment.month, static_cast<int>(run));
            afterHour = false;
            break;
        case 'd':
            run = std::min<std::size_t>(run, 2);
            out += number(moment.day, static_cast<int>(run));
            afterHour = false;
            break;
        case 'h':
            run = std::min<std::size_t>(run, 2);
            out += number(hour, static_cast<int>(run));
            afterHour = true;
            break;
        case 'n':
            run = std::min<std::size_t>(run, 2);
            out += number(moment.minute, static_cast<int>(run));
            afterHour = false;
            break;
        case 's':
            run = std::min<std::size_t>(run, 2);
            out += number(moment.second, static_cast<int>(run));
            break;
        case '/':
            out += regional.dateSeparator;
            run = 1;
            break;
        case ':':
            out += regional.timeSeparator;
            run = 1;
            break;
        default:
            out += rest[0];
            run = 1;
        }
        i += run;
    }
    return out;
}

} // namespace fotozam
