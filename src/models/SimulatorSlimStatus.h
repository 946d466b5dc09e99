#pragma once

#include "models/SimulatorFootprint.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace corvale {

// What is known about one simulator's memory reduction; kept in the in-memory map by UDID.
struct SimulatorSlimStatus {
  std::optional<int> disabledCount;             // catalogue services switched off; none until probed
  std::optional<SimulatorFootprint> footprint;  // the last measurement; none while not booted or not measured

  bool operator==(const SimulatorSlimStatus&) const = default;
};

inline void to_json(nlohmann::json& json, const SimulatorSlimStatus& status) {
  json = nlohmann::json::object();
  json["disabledCount"] = status.disabledCount ? nlohmann::json(*status.disabledCount) : nlohmann::json();
  json["footprint"] = status.footprint ? nlohmann::json(*status.footprint) : nlohmann::json();
}

}  // namespace corvale
