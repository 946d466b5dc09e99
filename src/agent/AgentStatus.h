#pragma once

#include "agent/AgentProject.h"
#include "agent/AgentSimulator.h"
#include "features/AppFeature.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

// The answer of GET /status: the app, the Mac, every simulator with its memory, every project with its build state.
struct AgentStatus {
  struct App {
    std::string version;
    std::string baseURL;
    bool operator==(const App&) const = default;
  };
  struct Host {
    std::int64_t memoryBytes = 0;
    std::string memory;
    bool operator==(const Host&) const = default;
  };

  // Keeps the answer small with many projects and long diagnostics; a project's own answer has every issue.
  static constexpr std::size_t issueLimit = 50;

  App corvale;
  Host host;
  std::vector<AgentSimulator> simulators;
  std::int64_t bootedSimulatorsMemoryBytes = 0;
  std::string bootedSimulatorsMemory;
  std::vector<AgentProject> projects;

  static AgentStatus make(const AppFeature::State& state, std::int64_t hostMemoryBytes);
  // `statuses` is the state's memory-reduction status map, read once per answer.
  static AgentSimulator simulatorEntry(const Simulator& simulator, const AppFeature::State& state,
                                       const SlimStatusMap& statuses);

  bool operator==(const AgentStatus&) const = default;
};

void to_json(nlohmann::json& json, const AgentStatus::App& app);
void to_json(nlohmann::json& json, const AgentStatus::Host& host);
void to_json(nlohmann::json& json, const AgentStatus& status);

}  // namespace corvale
