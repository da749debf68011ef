#pragma once

// The user's regional settings that the program's texts depend on: the decimal separator of prices
// and the date and time formats. Read from the system locale once at start; tests use polish().

#include <string>

namespace fotozam {

struct Regional {
    std::string decimalSeparator = ",";
    std::string dateSeparator = ".";
    // Date pattern in format letters ("dd/mm/yyyy"): "/" stands for dateSeparator.
    std::string shortDateFormat = "dd/mm/yyyy";
    std::string timeSeparator = ":";
    // Time patterns ("hh:mm"): ":" stands for timeSeparator, "AMPM" for the designators below.
    std::string shortTimeFormat = "hh:mm";
    std::string longTimeFormat = "hh:mm:ss";
    std::string amDesignator;
    std::string pmDesignator;

    // A Polish locale: "0,45", "09.12.2026", "09:05:07".
    static Regional polish() { return {}; }

    // The user's settings: on POSIX the process's locale (LC_ALL, LC_* and LANG), on Windows the
    // user's regional settings.
    static Regional fromSystem();

    // Settings from the C library's descriptions of a locale: the radix character and the
    // strftime patterns of the date (D_FMT) and the time (T_FMT) with the AM and PM strings.
    static Regional fromLocaleInfo(const std::string& radix, const std::string& dateFormat,
                                   const std::string& timeFormat, const std::string& am,
                                   const std::string& pm);

    // Settings from Windows' descriptions of a locale: the decimal separator, the short date pattern
    // ("dd.MM.yyyy") and the time pattern ("HH:mm:ss", "h:mm:ss tt") with the AM and PM strings.
    static Regional fromWindowsLocaleInfo(const std::string& decimal, const std::string& shortDate,
                                          const std::string& timeFormat, const std::string& am,
                                          const std::string& pm);
};

} // namespace fotozam
