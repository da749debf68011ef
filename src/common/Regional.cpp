#include "common/Regional.h"

#include <string_view>

namespace fotozam {
namespace {

// Replaces the strftime conversions that stand for others by what they stand for.
std::string expandComposites(const std::string& format)
{
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char conversion = format[++i];
        switch (conversion) {
        case 'D': out += "%m/%d/%y"; break;
        case 'F': out += "%Y-%m-%d"; break;
        case 'T': out += "%H:%M:%S"; break;
        case 'R': out += "%H:%M"; break;
        case 'r': out += "%I:%M:%S %p"; break;
        default: out += '%'; out += conversion;
        }
    }
    return out;
}

// The position of the first conversion "%c" with c among letters.
std::size_t findConversion(const std::string& format, std::string_view letters)
{
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (letters.find(format[i + 1]) != std::string_view::npos)
            return i;
        ++i;
    }
    return std::string::npos;
}

bool isSeparatorCandidate(char c)
{
    return c != ' ' && c != '%' && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z');
}

// A date pattern's character that is no conversion: the first separator met, and each one like it,
// becomes "/" (the date separator's place); anything else is copied.
void addDateCharacter(Regional& regional, char c)
{
    if (isSeparatorCandidate(c) && (regional.dateSeparator.empty() || regional.dateSeparator[0] == c)) {
        regional.dateSeparator = std::string(1, c);
        regional.shortDateFormat += '/';
    } else {
        regional.shortDateFormat += c;
    }
}

// The time separator: the first separator in pattern between the hour (from) and the minutes (to);
// ":" when there is none or either is missing.
std::string timeSeparatorBetween(const std::string& pattern, std::size_t from, std::size_t to)
{
    if (from == std::string::npos || to == std::string::npos)
        return ":";
    for (std::size_t i = from; i < to && i < pattern.size(); ++i)
        if (isSeparatorCandidate(pattern[i]))
            return std::string(1, pattern[i]);
    return ":";
}

// The short and long time patterns from the hour's letters, with the designators where the clock
// counts twelve hours.
void setTimeFormats(Regional& regional, const std::string& hourPart, bool twelveHour, bool designatorInFront,
                    const std::string& am, const std::string& pm)
{
    regional.shortTimeFormat = hourPart + ":mm";
    regional.longTimeFormat = hourPart + ":mm:ss";
    if (!twelveHour)
        return;
    for (auto* format : {&regional.shortTimeFormat, &regional.longTimeFormat})
        *format = designatorInFront ? "AMPM " + *format : *format + " AMPM";
    regional.amDesignator = am;
    regional.pmDesignator = pm;
}

} // namespace

Regional Regional::fromLocaleInfo(const std::string& radix, const std::string& dateFormat,
                                  const std::string& timeFormat, const std::string& am,
                                  const std::string& pm)
{
    Regional regional;
    regional.decimalSeparator = radix.empty() ? "." : radix;

    const std::string date = expandComposites(dateFormat);
    regional.dateSeparator.clear();
    regional.shortDateFormat.clear();
    for (std::size_t i = 0; i < date.size(); ++i) {
        const char c = date[i];
        if (c == '%' && i + 1 < date.size()) {
            switch (date[++i]) {
            case 'd': regional.shortDateFormat += "dd"; break;
            case 'e': regional.shortDateFormat += "d"; break;
            case 'm': regional.shortDateFormat += "mm"; break;
            case 'Y': regional.shortDateFormat += "yyyy"; break;
            case 'y': regional.shortDateFormat += "yy"; break;
            default: break;
            }
        } else {
            addDateCharacter(regional, c);
        }
    }
    if (regional.dateSeparator.empty())
        regional.dateSeparator = "/";

    const std::string time = expandComposites(timeFormat);
    const auto hour = findConversion(time, "HkIl");
    const char hourLetter = hour == std::string::npos ? 'H' : time[hour + 1];
    const std::string hourPart = hourLetter == 'H' || hourLetter == 'I' ? "hh" : "h";
    regional.timeSeparator = timeSeparatorBetween(time, hour == std::string::npos ? hour : hour + 2, findConversion(time, "M"));
    const auto designator = findConversion(time, "p");
    setTimeFormats(regional, hourPart, hourLetter == 'I' || hourLetter == 'l' || designator != std::string::npos,
                   designator != std::string::npos && hour != std::string::npos && designator < hour, am, pm);
    return regional;
}

Regional Regional::fromWindowsLocaleInfo(const std::string& decimal, const std::string& shortDate,
                                         const std::string& timeFormat, const std::string& am, const std::string& pm)
{
    Regional regional;
    regional.decimalSeparator = decimal.empty() ? "." : decimal;

    // The date pattern's letters (d, M, y) are the program's own in either case; text in quotes is
    // copied as it stands.
    regional.dateSeparator.clear();
    regional.shortDateFormat.clear();
    bool quoted = false;
    for (const char c : shortDate) {
        if (c == '\'')
            quoted = !quoted;
        else if (quoted)
            regional.shortDateFormat += c;
        else
            addDateCharacter(regional, c);
    }
    if (regional.dateSeparator.empty())
        regional.dateSeparator = "/";

    // Time: "H"/"HH" a 24-hour clock, "h"/"hh" a 12-hour one, "t"/"tt" the designator.
    const auto hour = timeFormat.find_first_of("Hh");
    const auto designator = timeFormat.find('t');
    const bool doubled = hour != std::string::npos && hour + 1 < timeFormat.size() && timeFormat[hour + 1] == timeFormat[hour];
    regional.timeSeparator = timeSeparatorBetween(timeFormat, hour == std::string::npos ? hour : hour + 1, timeFormat.find('m'));
    const bool twelveHour = (hour != std::string::npos && timeFormat[hour] == 'h') || designator != std::string::npos;
    setTimeFormats(regional, doubled ? "hh" : "h", twelveHour,
                   designator != std::string::npos && hour != std::string::npos && designator < hour, am, pm);
    return regional;
}

} // namespace fotozam
