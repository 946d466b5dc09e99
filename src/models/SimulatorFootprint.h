#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

namespace corvale {

// One measurement of a booted simulator: its process tree, root launchd included, and their physical memory.
struct SimulatorFootprint {
  int processes = 0;
  std::int64_t bytes = 0;
  bool operator==(const SimulatorFootprint&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SimulatorFootprint, processes, bytes)

}  // namespace corvale
