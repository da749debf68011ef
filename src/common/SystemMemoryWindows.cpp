#include "common/SystemMemory.h"

#include <windows.h>

namespace fotozam {

// GlobalMemoryStatusEx needs dwLength set first; a failed call gives 0.
std::uint64_t physicalMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

} // namespace fotozam
