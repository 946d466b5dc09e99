#pragma once

#include "models/Simulator.h"
#include "models/SimulatorSlimStatus.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

// One simulator as GET /status shows it.
struct AgentSimulator {
  std::string udid;
  std::string name;
  std::string runtime;
  std::string state;
  std::optional<bool> reducedMemory;
  std::optional<int> servicesOff;
  // Only for a booted simulator with a measured footprint.
  std::optional<int> processes;
  std::optional<std::int64_t> memoryBytes;
  std::optional<std::string> memory;
  std::vector<std::string> projects;  // names of the projects whose destination it is

  static AgentSimulator make(const Simulator& simulator, const std::optional<SimulatorSlimStatus>& status,
                             std::vector<std::string> projectNames);

  bool operator==(const AgentSimulator&) const = default;
};

// "booted", "booting", "shutting-down", "shutdown", "unknown".
std::string agentStateText(Simulator::State state);
void to_json(nlohmann::json& json, const AgentSimulator& simulator);

}  // namespace corvale
