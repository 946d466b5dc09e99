#include "agent/AgentStatus.h"

#include "support/AppInfo.h"
#include "support/FormatByteCount.h"

#include <nlohmann/json.hpp>

namespace corvale {

AgentStatus AgentStatus::make(const AppFeature::State& state, std::int64_t hostMemoryBytes) {
  AgentStatus status;
  status.corvale = {AppInfo::version(), "http://127.0.0.1:4747"};
  status.host = {hostMemoryBytes, formatMemoryByteCount(hostMemoryBytes)};
  SlimStatusMap statuses = state.slimStatus.get();
  for (const Simulator& simulator : state.simulators) {
    status.simulators.push_back(simulatorEntry(simulator, state, statuses));
    status.bootedSimulatorsMemoryBytes += status.simulators.back().memoryBytes.value_or(0);
  }
  status.bootedSimulatorsMemory = formatMemoryByteCount(status.bootedSimulatorsMemoryBytes);
  status.projects.reserve(state.projects.size());
  for (const auto& project : state.projects)
    status.projects.push_back(AgentProject::make(project, state.simulators, issueLimit, false));
  return status;
}

AgentSimulator AgentStatus::simulatorEntry(const Simulator& simulator, const AppFeature::State& state,
                                           const SlimStatusMap& statuses) {
  std::optional<SimulatorSlimStatus> slimStatus;
  if (auto it = statuses.find(simulator.id); it != statuses.end()) slimStatus = it->second;
  std::vector<std::string> names;
  for (const auto& project : state.projects)
    if (project.project.destinationUDID == simulator.id) names.push_back(project.project.name);
  return AgentSimulator::make(simulator, slimStatus, std::move(names));
}

void to_json(nlohmann::json& json, const AgentStatus::App& app) {
  json = {{"version", app.version}, {"baseURL", app.baseURL}};
}

void to_json(nlohmann::json& json, const AgentStatus::Host& host) {
  json = {{"memoryBytes", host.memoryBytes}, {"memory", host.memory}};
}

void to_json(nlohmann::json& json, const AgentStatus& status) {
  json = {{"corvale", status.corvale},
          {"host", status.host},
          {"simulators", status.simulators},
          {"bootedSimulatorsMemoryBytes", status.bootedSimulatorsMemoryBytes},
          {"bootedSimulatorsMemory", status.bootedSimulatorsMemory},
          {"projects", status.projects}};
}

}  // namespace corvale
