/*
 * Case-insensitive wildcard matching and the folder listing built on it. Both the name and the
 * mask are folded with cp1250::lowerCaseText and split into whole UTF-8 characters, so that "?"
 * stands for one character and never one byte. findFiles keeps the matching regular files and
 * sorts them by folded name, using the original name only to break ties.
 */
#include "common/FolderSearch.h"

#include "common/Cp1250.h"
#include "common/Files.h"

#include <algorithm>
#include <filesystem>

namespace fotozam {
namespace {

// Matching on whole characters: splits folded text into its characters.
std::vector<std::string_view> characters(std::string_view utf8)
{
    std::vector<std::string_view> out;
    while (!utf8.empty()) {
        // The length comes from the lead byte. It is clamped to what is left, so a sequence cut
        // short at the end becomes one shorter piece.
        const auto length = std::min(cp1250::characterLength(utf8.front()), utf8.size());
        out.push_back(utf8.substr(0, length));
        utf8.remove_prefix(length);
    }
    return out;
}

} // namespace

bool matchesMask(std::string_view name, std::string_view mask)
{
    const std::string foldedName = cp1250::lowerCaseText(name);
    const std::string foldedMask = cp1250::lowerCaseText(mask);
    const auto n = characters(foldedName);
    const auto m = characters(foldedMask);
    // Greedy matching with one backtracking point: the last "*" seen.
    std::size_t i = 0, j = 0, starAt = std::string::npos, resumeAt = 0;
    while (i < n.size()) {
        if (j < m.size() && (m[j] == "?" || m[j] == n[i])) {
            ++i;
            ++j;
        } else if (j < m.size() && m[j] == "*") {
            starAt = j++;
            resumeAt = i;
        } else if (starAt != std::string::npos) {
            j = starAt + 1;
            i = ++resumeAt;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match the empty rest of the name.
    while (j < m.size() && m[j] == "*")
        ++j;
    return j == m.size();
}

std::vector<std::string> findFiles(const std::string& folder, std::string_view mask)
{
    // Sorted as a person reads them: letter case decides only between otherwise equal names.
    std::vector<std::pair<std::string, std::string>> found;
    std::error_code error;
    // An empty folder means the current one.
    const std::filesystem::path where = pathOf(folder.empty() ? "." : folder);
    // With the error_code overloads, a folder that cannot be opened or a failed step ends the
    // loop, keeping what was found so far, and nothing is thrown.
    for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
        std::string name = utf8Of(it->path().filename());
        std::error_code unreadable;
        // is_regular_file follows a link, so a link to a regular file counts. An entry whose
        // status cannot be read is not counted.
        if (matchesMask(name, mask) && it->is_regular_file(unreadable))
            found.emplace_back(cp1250::lowerCaseText(name), std::move(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& entry : found)
        names.push_back(std::move(entry.second));
    return names;
}

} // namespace fotozam
