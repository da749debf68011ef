/*
 * Checks an address by one pass for printable non-blank ASCII, then by splitting at its only "@"
 * and testing the domain's dots.
 */
#include "order/EmailAddress.h"

#include <algorithm>

namespace fotozam::order {

bool isEmailAddress(std::string_view text)
{
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
    const auto at = text.find('@');
    if (!printable || at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view domain = text.substr(at + 1);
    // Short-circuiting keeps front() and back() off an empty domain ("a@"). "b.pl" passes; "pl",
    // ".pl", "pl." and "a..pl" fail.
    return domain.find('.') != std::string_view::npos && domain.front() != '.' && domain.back() != '.'
           && domain.find("..") == std::string_view::npos;
}

} // namespace fotozam::order
