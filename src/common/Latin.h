#pragma once

// Text for the outside world that speaks code page 1250: a customer's name in Cyrillic, a photo
// named in Chinese, a Nordic or Vietnamese letter become Latin letters a reader can use, instead of
// question marks.

#include <string>
#include <string_view>

namespace fotozam {

// The text with each run of characters code page 1250 lacks written in Latin letters (ICU's
// "Any-Latin; Latin-ASCII" applied to that run alone: "Олена" gives "Olena", "照片" "zhao pian");
// characters the code page has stay exactly as they are, so a text made only of them comes back
// unchanged. What has no Latin form stays as it is, for the conversion to code page 1250 to mark.
std::string latinized(std::string_view utf8);

} // namespace fotozam
