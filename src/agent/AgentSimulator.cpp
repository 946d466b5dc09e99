#include "agent/AgentSimulator.h"

#include "support/FormatByteCount.h"

#include <nlohmann/json.hpp>

namespace corvale {

std::string agentStateText(Simulator::State state) {
  switch (state) {
    case Simulator::State::booted: return "booted";
    case Simulator::State::booting: return "booting";
    case Simulator::State::shuttingDown: return "shutting-down";
    case Simulator::State::shutdown: return "shutdown";
    case Simulator::State::unknown: return "unknown";
  }
  return "unknown";
}

AgentSimulator AgentSimulator::make(const Simulator& simulator, const std::optional<SimulatorSlimStatus>& status,
                                    std::vector<std::string> projectNames) {
  AgentSimulator entry{simulator.id, simulator.name, simulator.runtimeName, agentStateText(simulator.state)};
  if (status) {
    if (status->disabledCount) {
      entry.servicesOff = *status->disabledCount;
      entry.reducedMemory = *status->disabledCount > 0;
    }
    // A stored footprint of a simulator that has shut down since is stale.
    if (simulator.state == Simulator::State::booted && status->footprint) {
      entry.processes = status->footprint->processes;
      entry.memoryBytes = status->footprint->bytes;
      entry.memory = formatMemoryByteCount(status->footprint->bytes);
    }
  }
  entry.projects = std::move(projectNames);
  return entry;
}

void to_json(nlohmann::json& json, const AgentSimulator& simulator) {
  json = {{"udid", simulator.udid},
          {"name", simulator.name},
          {"runtime", simulator.runtime},
          {"state", simulator.state},
          {"projects", simulator.projects}};
  if (simulator.reducedMemory) json["reducedMemory"] = *simulator.reducedMemory;
  if (simulator.servicesOff) json["servicesOff"] = *simulator.servicesOff;
  if (simulator.processes) json["processes"] = *simulator.processes;
  if (simulator.memoryBytes) json["memoryBytes"] = *simulator.memoryBytes;
  if (simulator.memory) json["memory"] = *simulator.memory;
}

}  // namespace corvale
