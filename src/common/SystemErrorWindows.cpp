/*
 * Windows versions: codes from GetLastError, texts from FormatMessageW in the system's default
 * language, turned into UTF-8.
 */
#include "common/SystemError.h"

#include "common/Files.h"

#include <windows.h>

namespace fotozam {

int lastSystemError()
{
    return static_cast<int>(::GetLastError());
}

std::string systemErrorText(int code)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // A code the system has no message for gives "error " and its number.
    std::wstring message = length > 0 ? std::wstring(text, length) : L"error " + std::to_wstring(code);
    ::LocalFree(text);
    // System messages end in a line break and sometimes a space, trimmed so the text can sit
    // inside a sentence.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return utf8Of(std::filesystem::path(message));
}

} // namespace fotozam
