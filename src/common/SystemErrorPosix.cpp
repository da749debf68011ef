/*
 * POSIX versions: the code is errno, its text strerror's, copied at once.
 */
#include "common/SystemError.h"

#include <cerrno>
#include <cstring>

namespace fotozam {

int lastSystemError()
{
    return errno;
}

std::string systemErrorText(int code)
{
    return std::strerror(code);
}

} // namespace fotozam
