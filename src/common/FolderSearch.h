#pragma once

// The wildcard search of one folder that adding a whole folder of photos relies on.

#include <string>
#include <string_view>
#include <vector>

namespace fotozam {

// Whether a name matches a mask of "*" (any run of characters) and "?" (one character), as a
// whole and without regard to letter case.
bool matchesMask(std::string_view name, std::string_view mask);

// The names of the regular files of folder (not of its sub-folders) that match mask, hidden ones and
// links to regular files included, in name order. Directories, pipes, sockets and devices are no
// photos: a pipe would make sending wait for ever. A folder that cannot be read has none. Only the
// long names are matched, on Windows too: the system's own search also matches short 8.3 aliases, so
// "*.tif" would find "a.tiff" as well, and one photo would become two records.
std::vector<std::string> findFiles(const std::string& folder, std::string_view mask);

} // namespace fotozam
