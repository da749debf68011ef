#pragma once

// The wildcard search of one folder that adding a whole folder of photos relies on.

#include <string>
#include <string_view>
#include <vector>

namespace fotozam {

// Whether a name matches a mask of "*" (any run of characters) and "?" (one character), as a
// whole and without regard to letter case.
bool matchesMask(std::string_view name, std::string_view mask);

// The names of the entries of folder (not of its sub-folders) that match mask, whatever their kind
// or attributes (hidden files and sub-folders included), in name order. A folder that cannot be
// read has none.
std::vector<std::string> findEntries(const std::string& folder, std::string_view mask);

} // namespace fotozam
