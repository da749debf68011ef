/*
 * Linux definitions: the executable comes from the /proc/self/exe link; no user program folder.
 */
#include "common/Paths.h"

#include <filesystem>

namespace fotozam {

const PathStyle kHostPathStyle = PathStyle::Posix;

std::string executablePath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::string userProgramFilesFolder()
{
    return {};
}

} // namespace fotozam
