/*
 * Turns ProgramSettings into "key=value" lines and back, and keeps one copy in memory for
 * ProgramSettingsFile. The constructor reads and parses the file once. current() hands out a copy
 * under the mutex, and change() edits the shared copy and rewrites the whole file while still
 * holding it, so two threads' writes cannot interleave.
 */
#include "desk/ProgramSettings.h"

#include "common/AtomicFile.h"
#include "common/Files.h"
#include "common/Text.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace fotozam::desk {
namespace {

constexpr std::string_view kLastPhotoFolderKey = "OstatniKatalogZdjec";
constexpr std::string_view kSessionLimitKey = "LimitPolaczen";

std::optional<int> numberIn(std::string_view text)
{
    int number = 0;
    // The whole field must parse: "21" gives 21, while "21 ", an empty field or a value beyond int
    // gives nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// "host<TAB>port<TAB>user<TAB>sessions", each field escaped, so none holds a tab.
std::optional<std::pair<ServerAccount, int>> sessionLimitIn(std::string_view value)
{
    const std::vector<std::string_view> fields = splitAt(value, "\t");
    // A line with a fifth field is dropped whole rather than read in part.
    if (fields.size() != 4)
        return std::nullopt;
    const std::optional<std::string> host = unescapedText(fields[0]);
    const std::optional<std::string> user = unescapedText(fields[2]);
    const std::optional<int> port = numberIn(fields[1]);
    const std::optional<int> sessions = numberIn(fields[3]);
    // A limit of zero or below is left out, so a stored limit is always at least 1.
    if (!host || !user || !port || !sessions || *sessions < 1)
        return std::nullopt;
    return std::pair{ServerAccount{*host, *port, *user}, *sessions};
}

} // namespace

std::string programSettingsText(const ProgramSettings& settings)
{
    std::string text;
    // An empty folder writes no line, and parsing that text gives the empty folder back.
    if (!settings.lastPhotoFolder.empty())
        text += std::string(kLastPhotoFolderKey) + "=" + escapedText(settings.lastPhotoFolder) + "\n";
    // The map is ordered by host, port, then user, so equal settings always give the same text.
    for (const auto& [account, sessions] : settings.sessionLimits)
        text += std::string(kSessionLimitKey) + "=" + escapedText(account.host) + "\t" + std::to_string(account.port) + "\t"
                + escapedText(account.user) + "\t" + std::to_string(sessions) + "\n";
    return text;
}

ProgramSettings parseProgramSettings(std::string_view text)
{
    ProgramSettings settings;
    for (const std::string_view line : splitLines(text)) {
        // The key ends at the first "=", so the value may hold further "=" signs.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == kLastPhotoFolderKey) {
            if (std::optional<std::string> folder = unescapedText(value))
                settings.lastPhotoFolder = std::move(*folder);
        } else if (key == kSessionLimitKey) {
            if (const auto limit = sessionLimitIn(value))
                settings.sessionLimits[limit->first] = limit->second;
        }
    }
    return settings;
}

ProgramSettingsFile::ProgramSettingsFile(std::string path) : path_(std::move(path))
{
    std::ifstream file(pathOf(path_), std::ios::binary);
    // A missing or unreadable file reads as empty text, which parses to default settings.
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    settings_ = parseProgramSettings(text);
}

ProgramSettings ProgramSettingsFile::current() const
{
    const std::lock_guard lock(mutex_);
    return settings_;
}

bool ProgramSettingsFile::change(const std::function<void(ProgramSettings&)>& edit)
{
    const std::lock_guard lock(mutex_);
    edit(settings_);
    // A failed write leaves the edit in memory, so current() still returns it.
    return replaceFileAtomically(path_, programSettingsText(settings_));
}

} // namespace fotozam::desk
