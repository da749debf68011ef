/*
 * Windows definitions, with the system's wide texts turned into UTF-8 through utf8Of.
 */
#include "common/Paths.h"

#include "common/Files.h"

#include <windows.h>
#include <shlobj.h>

namespace fotozam {

const PathStyle kHostPathStyle = PathStyle::Windows;

std::string executablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A truncated name comes back with a length equal to the buffer's size, so only a shorter
        // length is complete; otherwise the buffer doubles and the call repeats.
        if (length < path.size()) {
            path.resize(length);
            return utf8Of(std::filesystem::path(path));
        }
        path.resize(path.size() * 2);
    }
}

std::string userProgramFilesFolder()
{
    PWSTR folder = nullptr;
    // KF_FLAG_CREATE makes the folder when it is absent. The returned buffer must be freed with
    // CoTaskMemFree even when the call fails.
    const bool found = SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder));
    const std::string path = found ? EnsureTrailingDelimiter(utf8Of(std::filesystem::path(folder))) : std::string();
    ::CoTaskMemFree(folder);
    return path;
}

} // namespace fotozam
