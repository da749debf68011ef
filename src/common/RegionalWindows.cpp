/*
 * Reads the user's default locale's separator, patterns and designators as wide texts and hands
 * them to fromWindowsLocaleInfo in UTF-8.
 */
#include "common/Regional.h"

#include "common/Files.h"

#include <windows.h>

namespace fotozam {

Regional Regional::fromSystem()
{
    const auto info = [](LCTYPE item) {
        wchar_t text[LOCALE_NAME_MAX_LENGTH * 4] = {};
        // A failed query gives an empty text, and fromWindowsLocaleInfo turns an empty decimal
        // separator into ".".
        if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, static_cast<int>(std::size(text))) == 0)
            return std::string();
        return utf8Of(std::filesystem::path(text));
    };
    return fromWindowsLocaleInfo(info(LOCALE_SDECIMAL), info(LOCALE_SSHORTDATE), info(LOCALE_STIMEFORMAT),
                                 info(LOCALE_S1159), info(LOCALE_S2359));
}

} // namespace fotozam
