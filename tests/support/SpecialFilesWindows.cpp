#include "support/SpecialFiles.h"

namespace fotozam::test {

// Windows' named pipes live in their own namespace (\\.\pipe\), never in a folder.
bool makeNamedPipe(const std::string&)
{
    return false;
}

} // namespace fotozam::test
