/*
 * Windows side of the file layer. Every path goes through pathOf to UTF-16, and FILETIME values
 * are moved from 100 ns ticks since 1601 to nanoseconds since 1970. The open handle is kept as an
 * integer in native_ and cast back by handleOf. Each failed call throws Error with the system's
 * own text for the last error.
 */
#include "common/Files.h"

#include "common/Error.h"
#include "common/SystemError.h"

#include <windows.h>

#include <algorithm>

namespace fotozam {
namespace {

// FILETIME counts 100 ns from 1601; the program counts nanoseconds from 1970.
std::int64_t nanosecondsSince1970(FILETIME time)
{
    // This is the span from 1601 to 1970 in 100 ns ticks. A time equal to it gives 0, and one tick
    // more gives 100 ns.
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
    // The two 32-bit halves are joined into one 64-bit count before the offset is taken off.
    const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - kTicksFrom1601To1970) * 100;
}

HANDLE handleOf(std::intptr_t native)
{
    return reinterpret_cast<HANDLE>(native);
}

[[noreturn]] void throwFileError(const std::string& path)
{
    throw Error(path + ": " + systemErrorText(lastSystemError()));
}

} // namespace

std::optional<FileState> fileState(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(pathOf(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return FileState{(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                     nanosecondsSince1970(data.ftLastWriteTime)};
}

// Shared for reading and writing, as the photo may be open in a viewer or still being copied: a
// change meanwhile is seen by now().
FileForReading::FileForReading(const std::string& path) : path_(path)
{
    const HANDLE file = ::CreateFileW(pathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throwFileError(path);
    native_ = reinterpret_cast<std::intptr_t>(file);
    // Pipes and character devices report a type other than disk and are refused, so a named pipe
    // is never read as a photo.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        throw Error(path + ": not a regular file");
    }
    // If now() throws, the constructor fails and the destructor will not run. The handle is
    // therefore closed here before the error goes on.
    try {
        opened_ = now();
    } catch (...) {
        ::CloseHandle(file);
        throw;
    }
}

FileForReading::~FileForReading()
{
    ::CloseHandle(handleOf(native_));
}

void FileForReading::seek(std::uint64_t offset)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(handleOf(native_), distance, nullptr, FILE_BEGIN))
        throwFileError(path_);
}

std::size_t FileForReading::read(char* buffer, std::size_t size)
{
    DWORD n = 0;
    // ReadFile takes a DWORD length, so a request is capped at 1 GiB. A 3 GiB buffer is filled by
    // up to 1 GiB per call, and the caller's loop asks again.
    if (!::ReadFile(handleOf(native_), buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30)), &n, nullptr))
        throwFileError(path_);
    // The handle is read synchronously, so 0 bytes read means the end of the file.
    return n;
}

FileState FileForReading::now() const
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handleOf(native_), &information))
        throwFileError(path_);
    return {(static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow,
            nanosecondsSince1970(information.ftLastWriteTime)};
}

} // namespace fotozam
