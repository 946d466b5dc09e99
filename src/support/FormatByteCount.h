#pragma once

#include <cstdint>
#include <string>

namespace corvale {

// A byte amount as the system shows memory: multiples of 1024, "Zero KB", "1 byte", "512 bytes", "512 KB",
// "1.5 MB" (one fraction digit), "1.21 GB" (two from GB on), trailing zeros dropped, US grouping ("1,023 KB").
std::string formatMemoryByteCount(std::int64_t bytes);

}  // namespace corvale
