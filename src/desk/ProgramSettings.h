#pragma once

// The program's own settings, which none of the designed files holds, in one file beside Ust.ini:
// the folder the customer last took photos from, and the most sessions each FTP server took at once
// (learned when it refused one more). UTF-8 lines "key=value", the values escaped (escapedText); a
// line of an unknown key or an unreadable value is left out, so a damaged or a newer program's file
// costs at most what it held. Written whole, atomically, at each change.

#include <compare>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace fotozam::desk {

inline constexpr std::string_view kProgramSettingsName = ".ustawienia-programu";

struct ServerAccount {
    std::string host;
    int port = 21;
    std::string user;
    auto operator<=>(const ServerAccount&) const = default;
};

struct ProgramSettings {
    std::string lastPhotoFolder;
    std::map<ServerAccount, int> sessionLimits;
    bool operator==(const ProgramSettings&) const = default;
};

std::string programSettingsText(const ProgramSettings& settings);
ProgramSettings parseProgramSettings(std::string_view text);

// The settings file, read once; the desk's thread and an order's thread change it alike.
class ProgramSettingsFile {
public:
    // path: the file; none there, or unreadable, is no settings.
    explicit ProgramSettingsFile(std::string path);

    ProgramSettings current() const;
    // Changes the settings and writes the file; false when it cannot be written (the change stays
    // for this run).
    bool change(const std::function<void(ProgramSettings&)>& edit);

private:
    const std::string path_;
    mutable std::mutex mutex_;
    ProgramSettings settings_;
};

} // namespace fotozam::desk
