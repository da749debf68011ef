#include "common/AtomicFilePlatform.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>
#include <random>

namespace fotozam::atomic_file {
namespace {

std::wstring sixLettersOrDigits()
{
    static constexpr wchar_t kCharacters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 2);
    std::wstring text;
    for (int i = 0; i < 6; ++i)
        text += kCharacters[pick(random)];
    return text;
}

// A new temporary file opened without sharing: no other writer can take it for a killed one's while
// this one holds it.
HANDLE createTemporary(const std::filesystem::path& prefix, std::wstring& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix.native() + sixLettersOrDigits();
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Renames the open file over target: the handle stays open without sharing to the last moment, so no
// clean-up can delete it between the writing and the renaming.
bool replaceByHandle(HANDLE file, const std::filesystem::path& target)
{
    std::error_code ignored;
    const std::wstring name = std::filesystem::absolute(target, ignored).native();
    const std::size_t size = offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(size);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    info->FileName[name.size()] = L'\0';
    return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(size));
}

// The system's reason for the last failure; a full disk as the portable condition.
std::error_code lastFailure()
{
    const DWORD error = ::GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return std::make_error_code(std::errc::no_space_on_device);
    return {static_cast<int>(error), std::system_category()};
}

} // namespace

// A living writer holds its temporary file open without sharing, so it cannot be deleted.
void removeIfAbandoned(const std::filesystem::path& temporary)
{
    ::DeleteFileW(temporary.c_str());
}

// The new file has the folder's inherited permissions, as every file made in the customer's folder.
bool writeAndReplace(const std::filesystem::path& target, const std::filesystem::path& temporaryPrefix, std::string_view bytes,
                     std::error_code& failure)
{
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    std::wstring temporary;
    const HANDLE file = createTemporary(temporaryPrefix, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        failure = lastFailure();
        return false;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        DWORD n = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
        written = ::WriteFile(file, bytes.data() + done, piece, &n, nullptr) && n > 0;
        done += n;
    }
    // Replacing an existing file in one step; rename() would refuse a target that exists.
    written = written && ::FlushFileBuffers(file) && replaceByHandle(file, target);
    if (!written) {
        failure = lastFailure();
        FILE_DISPOSITION_INFO remove{TRUE};
        ::SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
    }
    ::CloseHandle(file);
    return written;
}

} // namespace fotozam::atomic_file
