/*
 * Builds the agent API's view of one project from its feature state and encodes it as JSON. make
 * copies identity and build fields, names the destination, counts errors and warnings, and keeps a
 * possibly truncated issue list. The to_json overloads write optional fields only when they are
 * set. Dates become UTC ISO 8601 text through iso8601.
 */
#include "agent/AgentProject.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace corvale {

namespace {

// Joins the simulator name and runtime name with a middle dot, e.g. "iPhone 16 · iOS 18.0".
std::string simulatorName(const Simulator& simulator) { return simulator.name + " \u00b7 " + simulator.runtimeName; }

std::optional<AgentProject::Destination> destinationOf(const ProjectFeature::State& state,
                                                       const std::vector<Simulator>& simulators) {
  const auto& udid = state.project.destinationUDID;
  // With no destination chosen, the record has none and to_json omits the key.
  if (!udid) return std::nullopt;
  // The Mac is checked before any list lookup and is reported without a UDID.
  if (state.project.isMacDestination()) return AgentProject::Destination{"mac", std::nullopt, "My Mac"};
  // Lookup order is the passed simulator list first, then the project's own simulators, then its
  // devices; the first match wins.
  for (const auto& simulator : simulators)
    if (simulator.id == *udid) return AgentProject::Destination{"simulator", *udid, simulatorName(simulator)};
  if (const Simulator* simulator = state.availableSimulators.find(*udid))
    return AgentProject::Destination{"simulator", *udid, simulatorName(*simulator)};
  if (const Device* device = state.availableDevices.find(*udid))
    return AgentProject::Destination{"device", *udid, device->displayName()};
  // A UDID found in no list is still reported, as kind "unknown" with its UDID and no name.
  return AgentProject::Destination{"unknown", *udid, std::nullopt};
}

}  // namespace

std::string agentPhaseText(BuildPhase phase) {
  switch (phase) {
    case BuildPhase::idle: return "idle";
    case BuildPhase::resolvingPackages: return "resolving-packages";
    case BuildPhase::building: return "building";
    case BuildPhase::installing: return "installing";
    case BuildPhase::launching: return "launching";
    case BuildPhase::running: return "running";
    case BuildPhase::archiving: return "archiving";
    case BuildPhase::succeeded: return "succeeded";
    case BuildPhase::failed: return "failed";
    // Cancelled is reported as "stopped", not "cancelled".
    case BuildPhase::cancelled: return "stopped";
  }
  // This is reached only for a value outside the listed cases, which falls back to "idle".
  return "idle";
}

std::string iso8601(Date date) {
  // Fractional seconds are floored away first, so 09:26:53.9 prints as 09:26:53Z.
  std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
  std::tm fields{};
  // The fields are taken in UTC, matching the literal Z suffix in the format.
  gmtime_r(&seconds, &fields);
  char text[32];
  // The 20-character result fits easily in the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return text;
}

AgentProject AgentProject::make(const ProjectFeature::State& state, const std::vector<Simulator>& simulators,
                                std::size_t issueLimit, bool includeEveryIssue) {
  const Project& project = state.project;
  AgentProject record;
  record.id = project.id.uuidString();
  record.name = project.name;
  record.path = project.path;
  record.scheme = project.scheme;
  record.configuration = project.configuration;
  record.destination = destinationOf(state, simulators);
  record.phase = agentPhaseText(state.phase);
  record.isActive = isBusy(state.phase);
  record.status = state.statusMessage;
  record.elapsedSeconds = state.elapsed;
  record.lastFinishedAt = state.lastFinishedAt;
  record.runningBundleID = state.runningBundleID;
  record.reducingMemory = state.isSlimming;
  // Error and warning counts cover every issue, even when the list below is truncated.
  for (const BuildIssue& issue : state.issues) {
    if (issue.severity == IssueSeverity::error) ++record.errors;
    if (issue.severity == IssueSeverity::warning) ++record.warnings;
  }
  std::size_t count = state.issues.size();
  // For example, with includeEveryIssue false and issueLimit 20, 35 issues keep the first 20 and
  // set issuesTruncated, while 20 or fewer pass unchanged. A limit of 0 keeps none.
  if (!includeEveryIssue && count > issueLimit) {
    count = issueLimit;
    record.issuesTruncated = true;
  }
  record.issues.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const BuildIssue& issue = state.issues[i];
    // Severity is stored as its raw text value.
    record.issues.push_back({std::string(rawValue(issue.severity)), issue.filePath, issue.line, issue.column, issue.message});
  }
  return record;
}

void to_json(nlohmann::json& json, const AgentProject::Destination& destination) {
  // Assignment replaces whatever the json held. Optionals that are unset add no key rather than a
  // null.
  json = {{"kind", destination.kind}};
  if (destination.udid) json["udid"] = *destination.udid;
  if (destination.name) json["name"] = *destination.name;
}

void to_json(nlohmann::json& json, const AgentProject::Issue& issue) {
  json = {{"severity", issue.severity}, {"message", issue.message}};
  if (issue.file) json["file"] = *issue.file;
  if (issue.line) json["line"] = *issue.line;
  if (issue.column) json["column"] = *issue.column;
}

void to_json(nlohmann::json& json, const AgentProject& project) {
  // These keys are always written. Scheme, destination, status, lastFinishedAt and runningBundleID
  // below appear only when set.
  json = {{"id", project.id},
          {"name", project.name},
          {"path", project.path},
          {"configuration", project.configuration},
          {"phase", project.phase},
          {"isActive", project.isActive},
          {"elapsedSeconds", project.elapsedSeconds},
          {"errors", project.errors},
          {"warnings", project.warnings},
          {"issues", project.issues},
          {"issuesTruncated", project.issuesTruncated},
          {"reducingMemory", project.reducingMemory}};
  if (project.scheme) json["scheme"] = *project.scheme;
  if (project.destination) json["destination"] = *project.destination;
  if (project.status) json["status"] = *project.status;
  // The date is written as text through iso8601, not as a raw Date.
  if (project.lastFinishedAt) json["lastFinishedAt"] = iso8601(*project.lastFinishedAt);
  if (project.runningBundleID) json["runningBundleID"] = *project.runningBundleID;
}

}  // namespace corvale
