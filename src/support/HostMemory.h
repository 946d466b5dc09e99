#pragma once

#include <cstdint>

namespace corvale {

// The host's physical memory in bytes, limited to the largest signed 64-bit value; 0 when the system won't say.
std::int64_t hostPhysicalMemoryBytes();

}  // namespace corvale
