/*
 * Makes a named pipe only its owner can read and write; true only when it is made.
 */
#include "support/SpecialFiles.h"

#include <sys/stat.h>

namespace fotozam::test {

bool makeNamedPipe(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

} // namespace fotozam::test
