#include "common/SystemMemory.h"

#include <unistd.h>

namespace fotozam {

// Pages times page size, in 64 bits; sysconf's -1 for either gives 0.
std::uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

} // namespace fotozam
