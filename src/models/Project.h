#pragma once

#include "runtime/Result.h"
#include "runtime/UUID.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

// One saved project, as the user configured it. Persisted in projects.json.
struct Project {
  static constexpr const char* macDestinationID = "corvale.destination.mac";

  UUID id;
  std::string name;
  std::string path;
  std::optional<std::string> scheme;
  std::string configuration;
  std::optional<std::string> destinationUDID;
  std::optional<bool> attachOnRun;
  std::optional<std::string> iconPath;
  std::optional<std::vector<std::string>> cachedSchemes;
  std::optional<std::vector<std::string>> cachedConfigurations;
  std::optional<std::vector<std::string>> cachedSimulatorNeeds;

  bool isWorkspace() const;  // the path ends with ".xcworkspace" (case-sensitive)
  bool isMacDestination() const { return destinationUDID == macDestinationID; }

  bool operator==(const Project&) const = default;
};

// Absent optionals are omitted; the id is upper-case UUID text.
void to_json(nlohmann::json& json, const Project& project);
// Strict: throws nlohmann::json::exception when a required key is missing, the id is not UUID text, or any
// key holds the wrong JSON type. Unknown keys are ignored; null counts as absent.
void from_json(const nlohmann::json& json, Project& project);

// Non-throwing forms for callers that report the reason.
Result<Project, std::string> decodeProject(const nlohmann::json& json);
Result<std::vector<Project>, std::string> decodeProjects(const nlohmann::json& json);

}  // namespace corvale

template <>
struct std::hash<corvale::Project> {
  std::size_t operator()(const corvale::Project& project) const noexcept;
};
