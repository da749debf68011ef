#include "common/Paths.h"

#include "common/Files.h"

#include <windows.h>

namespace fotozam {

const PathStyle kHostPathStyle = PathStyle::Windows;

std::string executablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return utf8Of(std::filesystem::path(path));
        }
        path.resize(path.size() * 2);
    }
}

} // namespace fotozam
