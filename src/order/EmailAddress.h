#pragma once

// Whether a text can be the customer's e-mail address: the laboratory answers it from its mail
// program, which takes only the plain form.

#include <string_view>

namespace fotozam::order {

// local@domain.tld: printable ASCII without blanks, one "@" with text before it, and a domain of
// dot-separated labels, at least two, none empty.
bool isEmailAddress(std::string_view text);

} // namespace fotozam::order
