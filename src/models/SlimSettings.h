#pragma once

#include "runtime/Result.h"

#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>

namespace corvale {

// The user's memory-reduction choice, persisted as simulators.json.
struct SlimSettings {
  bool isEnabled = false;                                // reduce the target simulator before each Build & Run
  std::set<std::string> keptCategoryIDs = {"store"};     // SlimCategory ids whose services stay running

  bool operator==(const SlimSettings&) const = default;
};

// Always writes both members; the ids come out sorted.
void to_json(nlohmann::json& json, const SlimSettings& settings);
// A missing or null member takes its default (an empty id list stays empty); other members are ignored;
// a member of the wrong type throws nlohmann::json::exception.
void from_json(const nlohmann::json& json, SlimSettings& settings);
Result<SlimSettings, std::string> decodeSlimSettings(const nlohmann::json& json);

}  // namespace corvale
