#include "common/FolderLock.h"

#include <windows.h>

#include <string>

namespace fotozam {
namespace {

// Paths are UTF-8 inside the program; Windows takes them as UTF-16.
std::wstring utf16(const std::string& utf8)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

} // namespace

FolderLock::FolderLock(const std::string& folder)
{
    // Opened without sharing: a second copy cannot open it while this handle lives, and Windows
    // closes the handle when the process ends.
    const std::wstring path = utf16(folder + kFileName);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    // A lock file made read-only still locks: opened for reading, equally without sharing.
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        file = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        state_ = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? State::HeldElsewhere
                                                                                    : State::Unavailable;
        return;
    }
    native_ = reinterpret_cast<long long>(file);
    state_ = State::Held;
}

FolderLock::~FolderLock()
{
    if (state_ == State::Held)
        ::CloseHandle(reinterpret_cast<HANDLE>(native_));
}

} // namespace fotozam
