#pragma once

// Files that only some systems keep in a folder, for tests of what the program does when it meets one.

#include <string>

namespace fotozam::test {

// A named pipe at path (a photo's place that opening would wait on). False where a folder cannot
// hold one (Windows).
bool makeNamedPipe(const std::string& path);

} // namespace fotozam::test
