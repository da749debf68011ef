#include "common/HandOverChannel.h"

#include <windows.h>
#include <sddl.h>

#include <vector>

namespace fotozam::hand_over {
namespace {

// The user a process runs as, as its token tells; empty when it cannot be read.
std::vector<unsigned char> userOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, user.data(), size, &size))
        user.clear();
    ::CloseHandle(token);
    return user;
}

PSID sidOf(std::vector<unsigned char>& user)
{
    return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

std::string utf8Of(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back();
    return bytes;
}

} // namespace

// Pipes share one namespace on a computer; the SID keeps users' names apart, and the server lets only
// its own user in (QLocalServer's user access).
std::string channelName(const std::string& key)
{
    std::vector<unsigned char> user = userOf(::GetCurrentProcess());
    wchar_t* sid = nullptr;
    if (user.empty() || !::ConvertSidToStringSidW(sidOf(user), &sid))
        return {};
    std::string name = "fotozam-" + utf8Of(sid) + "-" + key;
    ::LocalFree(sid);
    return name;
}

bool servedByThisUser(std::intptr_t descriptor)
{
    ULONG serverProcess = 0;
    if (!::GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(descriptor), &serverProcess))
        return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverProcess);
    if (!process)
        return false;
    std::vector<unsigned char> server = userOf(process);
    ::CloseHandle(process);
    std::vector<unsigned char> own = userOf(::GetCurrentProcess());
    return !server.empty() && !own.empty() && ::EqualSid(sidOf(server), sidOf(own));
}

} // namespace fotozam::hand_over
