#pragma once

// The machine's memory, for work that sizes itself to it.

#include <cstdint>

namespace fotozam {

// The physical memory in bytes; 0 when the system does not tell.
std::uint64_t physicalMemory();

} // namespace fotozam
