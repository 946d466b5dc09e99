#include "support/HostMemory.h"

#include <limits>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace corvale {

std::int64_t hostPhysicalMemoryBytes() {
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t bytes = 0;
#if defined(__APPLE__)
  std::size_t size = sizeof bytes;
  if (::sysctlbyname("hw.memsize", &bytes, &size, nullptr, 0) != 0) bytes = 0;
#else
  long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    auto p = static_cast<std::uint64_t>(pages), s = static_cast<std::uint64_t>(pageSize);
    bytes = p > largest / s ? largest : p * s;
  }
#endif
  return static_cast<std::int64_t>(bytes > largest ? largest : bytes);
}

}  // namespace corvale
