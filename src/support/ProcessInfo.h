#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvale {

// The kernel's view of the host's processes, as the footprint measurement needs it: libproc on macOS, /proc on
// Linux, a table in tests. Every call answers for the moment it is made; a process that ended or cannot be read
// gives nothing.
class ProcessInfo {
 public:
  virtual ~ProcessInfo() = default;

  // Every process id of the host; empty when the list cannot be read.
  virtual std::vector<std::int32_t> listAllPIDs() const = 0;
  virtual std::optional<std::int32_t> parent(std::int32_t pid) const = 0;
  // Physical memory attributed to the process, in bytes.
  virtual std::optional<std::int64_t> footprint(std::int32_t pid) const = 0;

  static std::shared_ptr<const ProcessInfo> live();
};

}  // namespace corvale
