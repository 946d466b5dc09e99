#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// A forced-update floor: below `version`, building is paused. A larger `issuedAt` is a newer floor.
struct MinimumVersion {
  std::string version;
  std::int64_t issuedAt = 0;

  bool operator==(const MinimumVersion&) const = default;
};

void to_json(nlohmann::json& json, const MinimumVersion& floor);
// Both members are required; a missing one or one of the wrong type throws nlohmann::json::exception.
void from_json(const nlohmann::json& json, MinimumVersion& floor);
// The record in `text`, or nothing when it is not JSON of that shape.
std::optional<MinimumVersion> decodeMinimumVersion(std::string_view text);

}  // namespace corvale
