#pragma once

#include "features/ProjectFeature.h"
#include "models/Simulator.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

// One project as the agent API shows it.
struct AgentProject {
  struct Destination {
    std::string kind;  // "mac", "simulator", "device" or "unknown"
    std::optional<std::string> udid;
    std::optional<std::string> name;
    bool operator==(const Destination&) const = default;
  };
  struct Issue {
    std::string severity;
    std::optional<std::string> file;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    std::string message;
    bool operator==(const Issue&) const = default;
  };

  std::string id;  // upper-case UUID text
  std::string name;
  std::string path;
  std::optional<std::string> scheme;
  std::string configuration;
  std::optional<Destination> destination;
  std::string phase;
  bool isActive = false;
  std::optional<std::string> status;
  double elapsedSeconds = 0;
  std::optional<Date> lastFinishedAt;
  int errors = 0;
  int warnings = 0;
  std::vector<Issue> issues;
  bool issuesTruncated = false;
  std::optional<std::string> runningBundleID;
  bool reducingMemory = false;

  // The status answer keeps the first `issueLimit` issues; every other answer passes includeEveryIssue. The
  // destination is named from `simulators` (the monitor's list) first, then from the project's own lists.
  static AgentProject make(const ProjectFeature::State& state, const std::vector<Simulator>& simulators,
                           std::size_t issueLimit, bool includeEveryIssue);

  bool operator==(const AgentProject&) const = default;
};

// "idle", "resolving-packages", ..., "stopped" for cancelled.
std::string agentPhaseText(BuildPhase phase);
// 2025-03-14T09:26:53Z
std::string iso8601(Date date);
void to_json(nlohmann::json& json, const AgentProject::Destination& destination);
void to_json(nlohmann::json& json, const AgentProject::Issue& issue);
void to_json(nlohmann::json& json, const AgentProject& project);

}  // namespace corvale
