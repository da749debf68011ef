#include "ui/DesktopOpen.h"

#include "common/Files.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <memory>

namespace fotozam::ui {
namespace {

// The shell's open on a thread nobody joins. Qt's own waits for its helper thread while the shell's
// DDE conversation asks every top-level window, the waiting one's too: the program froze for good.
// The thread touches no C++ thread_local (their clean-up at a thread's exit has faulted here).
DWORD WINAPI openOnItsOwnThread(void* parameter)
{
    const std::unique_ptr<std::wstring> path(static_cast<std::wstring*>(parameter));
    // As the shell asks of its callers: handlers may be COM objects; no OLE1 DDE.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW open{};
    open.cbSize = sizeof open;
    // The thread ends when the call returns: the shell finishes its hand-over (a DDE conversation) first.
    open.fMask = SEE_MASK_NOASYNC;
    open.lpFile = path->c_str();
    open.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&open);
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

} // namespace

void openDetached(const std::string& path)
{
    auto widePath = std::make_unique<std::wstring>(pathOf(path).wstring());
    if (const HANDLE thread = CreateThread(nullptr, 0, openOnItsOwnThread, widePath.get(), 0, nullptr)) {
        widePath.release();
        CloseHandle(thread);
    }
}

} // namespace fotozam::ui
