#pragma once

// The operating system's own words for an error code, for the causes errors carry.

#include <string>

namespace fotozam {

// The code of the last failed system call of this thread (errno; GetLastError on Windows).
int lastSystemError();
// Its text, in UTF-8.
std::string systemErrorText(int code);

} // namespace fotozam
