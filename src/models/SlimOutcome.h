#pragma once

#include <nlohmann/json.hpp>

namespace corvale {

// The result of one memory-reduction run.
struct SlimOutcome {
  bool changed = false;   // whether any service was switched off or on
  int disabledCount = 0;  // catalogue services switched off in the simulator afterwards

  bool operator==(const SlimOutcome&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SlimOutcome, changed, disabledCount)

}  // namespace corvale
