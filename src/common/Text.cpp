#include "common/Text.h"

#include "common/Cp1250.h"

namespace fotozam {

std::size_t characterCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size(); at += cp1250::characterLength(utf8[at]))
        ++count;
    return count;
}

std::string leftCharacters(std::string_view utf8, std::size_t count)
{
    std::size_t at = 0;
    for (; at < utf8.size() && count > 0; --count)
        at += cp1250::characterLength(utf8[at]);
    return std::string(utf8.substr(0, at));
}

} // namespace fotozam
