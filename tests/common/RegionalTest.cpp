/*
 * Checks that Regional, the program's decimal, date and time settings, is derived from a locale's
 * description. The description is a radix character, date and time patterns and the AM and PM
 * designators. fromLocaleInfo reads patterns in strftime letters and fromWindowsLocaleInfo reads
 * them in Windows pattern letters, and both must give the same kind of separators and short and
 * long patterns.
 */
#include "common/Regional.h"

#include <gtest/gtest.h>

namespace fotozam {
namespace {

// The three inputs (radix, date pattern, time pattern) come first, then the six settings expected;
// name only labels a failure.
struct LocaleCase {
    const char* name;
    std::string radix, dateFormat, timeFormat;
    std::string decimal, dateSeparator, shortDate, timeSeparator, shortTime, longTime;
};

void expectSettings(const Regional& r, const LocaleCase& c)
{
    EXPECT_EQ(r.decimalSeparator, c.decimal) << c.name;
    EXPECT_EQ(r.dateSeparator, c.dateSeparator) << c.name;
    EXPECT_EQ(r.shortDateFormat, c.shortDate) << c.name;
    EXPECT_EQ(r.timeSeparator, c.timeSeparator) << c.name;
    EXPECT_EQ(r.shortTimeFormat, c.shortTime) << c.name;
    EXPECT_EQ(r.longTimeFormat, c.longTime) << c.name;
}

TEST(Regional, ReadsSeparatorsAndPatternsFromTheLocaleDescription)
{
    // For example, "%d.%m.%Y" gives "." as the date separator and "dd/mm/yyyy" as the short date,
    // so the separator is taken out of the pattern and "/" stands in its place. "%e" and "%k" pad
    // with blanks, not zeros, and give the one-letter "d" and "h". "%r" and "%p" put "AMPM" after
    // or before the time, as the pattern places it.
    const LocaleCase cases[] = {
        {"pl_PL", ",", "%d.%m.%Y", "%H:%M:%S", ",", ".", "dd/mm/yyyy", ":", "hh:mm", "hh:mm:ss"},
        {"C", ".", "%m/%d/%y", "%H:%M:%S", ".", "/", "mm/dd/yy", ":", "hh:mm", "hh:mm:ss"},
        {"en_US", ".", "%m/%d/%Y", "%r", ".", "/", "mm/dd/yyyy", ":", "hh:mm AMPM", "hh:mm:ss AMPM"},
        {"ISO", ".", "%F", "%T", ".", "-", "yyyy/mm/dd", ":", "hh:mm", "hh:mm:ss"},
        {"no leading zero", ",", "%e.%m.%Y", "%k.%M.%S", ",", ".", "d/mm/yyyy", ".", "h:mm", "h:mm:ss"},
        {"designator first", ".", "%Y/%m/%d", "%p %l:%M:%S", ".", "/", "yyyy/mm/dd", ":", "AMPM h:mm", "AMPM h:mm:ss"},
    };
    for (const auto& c : cases)
        expectSettings(Regional::fromLocaleInfo(c.radix, c.dateFormat, c.timeFormat, "AM", "PM"), c);
}

// Windows describes a locale in its own pattern letters; the same settings must come out.
TEST(Regional, ReadsSeparatorsAndPatternsFromWindowsLocaleInfo)
{
    // Windows patterns keep their letter case, so "MM" stays "MM". Quoted text such as "' r.'"
    // comes out without its quotes, "tt" becomes "AMPM" where it stands, and a point in "HH.mm.ss"
    // becomes the time separator.
    const LocaleCase cases[] = {
        {"pl-PL", ",", "dd.MM.yyyy", "HH:mm:ss", ",", ".", "dd/MM/yyyy", ":", "hh:mm", "hh:mm:ss"},
        {"en-US", ".", "M/d/yyyy", "h:mm:ss tt", ".", "/", "M/d/yyyy", ":", "h:mm AMPM", "h:mm:ss AMPM"},
        {"ISO", ".", "yyyy-MM-dd", "H:mm:ss", ".", "-", "yyyy/MM/dd", ":", "h:mm", "h:mm:ss"},
        {"quoted text", ",", "dd.MM.yyyy' r.'", "HH.mm.ss", ",", ".", "dd/MM/yyyy r.", ".", "hh:mm", "hh:mm:ss"},
        {"zh-CN", ".", "yyyy/M/d", "tt h:mm:ss", ".", "/", "yyyy/M/d", ":", "AMPM h:mm", "AMPM h:mm:ss"},
    };
    for (const auto& c : cases) {
        const Regional r = Regional::fromWindowsLocaleInfo(c.radix, c.dateFormat, c.timeFormat, "AM", "PM");
        expectSettings(r, c);
        // The PM designator is kept only when the short time shows one, so a row expects "PM"
        // exactly where its short time contains "AMPM".
        EXPECT_EQ(r.pmDesignator, c.shortTime.find("AMPM") != std::string::npos ? "PM" : "") << c.name;
    }
}

TEST(Regional, KeepsDesignatorsOnlyForATwelveHourClock)
{
    // "%I" with "%p" is a twelve-hour clock, so the PM designator is kept; "%H" with empty
    // designators keeps none.
    EXPECT_EQ(Regional::fromLocaleInfo(".", "%D", "%I:%M:%S %p", "AM", "PM").pmDesignator, "PM");
    EXPECT_EQ(Regional::fromLocaleInfo(",", "%d.%m.%Y", "%H:%M:%S", "", "").pmDesignator, "");
}

} // namespace
} // namespace fotozam
