#pragma once

#include "models/SlimNeed.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvale {

// What a project knows about the simulator it targets before it decides to reduce its memory.
struct SlimPlan {
  std::string udid;
  bool isEnabled = false;                // SlimSettings::isEnabled at the time
  bool runtimeSupportsSlimming = false;  // the runtime's major version is 18 or later
  std::set<std::string> keptCategoryIDs;
  std::set<SlimNeed> otherNeeds;  // of the other saved projects that target the same simulator
  std::optional<std::vector<std::string>> cachedNeeds;  // this project's inferred needs; none until inferred

  bool operator==(const SlimPlan&) const = default;
};

}  // namespace corvale
