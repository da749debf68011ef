/*
 * Builds the settings from the locale the environment names, through newlocale and nl_langinfo_l,
 * leaving the process's global locale untouched.
 */
#include "common/Regional.h"

#include <langinfo.h>
#include <locale.h>

namespace fotozam {

Regional Regional::fromSystem()
{
    locale_t locale = ::newlocale(LC_ALL_MASK, "", nullptr);
    // An environment naming a locale that is not installed falls back to "C".
    if (locale == nullptr)
        locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    // Each text is copied at once, because freelocale ends the life of nl_langinfo_l's strings.
    auto info = [locale](nl_item item) { return std::string(::nl_langinfo_l(item, locale)); };
    Regional regional = fromLocaleInfo(info(RADIXCHAR), info(D_FMT), info(T_FMT), info(AM_STR), info(PM_STR));
    ::freelocale(locale);
    return regional;
}

} // namespace fotozam
