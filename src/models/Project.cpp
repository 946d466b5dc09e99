/*
 * Encodes and strictly decodes saved projects as JSON, and hashes them. Encoding writes the
 * required members and only the optionals that are present. Decoding checks each key's JSON type
 * through small helpers that throw nlohmann exceptions, then builds a fresh Project and assigns it
 * only on success. decodeProject and decodeProjects catch those exceptions and return the message
 * as a failure. The list fails as a whole on its first bad element.
 */
#include "models/Project.h"

#include <nlohmann/json.hpp>

namespace corvale {

using nlohmann::json;

bool Project::isWorkspace() const {
  static constexpr std::string_view suffix = ".xcworkspace";
  // An exact, case-sensitive suffix test; a path shorter than the suffix is never a workspace.
  return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace {

template <class T>
void putOptional(json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

// Uses the library's type_error, so decodeProject's catch of json::exception covers these along
// with the library's own errors.
[[noreturn]] void fail(const std::string& message) { throw json::type_error::create(302, message, nullptr); }

const json& required(const json& object, const char* key) {
  auto it = object.find(key);
  // A missing key raises out_of_range 403, the same code the library's at() uses.
  if (it == object.end()) throw json::out_of_range::create(403, std::string("key '") + key + "' not found", nullptr);
  return *it;
}

std::string requiredString(const json& object, const char* key) {
  const json& value = required(object, key);
  if (!value.is_string()) fail(std::string("'") + key + "' must be a string");
  return value.get<std::string>();
}

template <class T>
std::optional<T> optionalValue(const json& object, const char* key) {
  auto it = object.find(key);
  // A null value counts as absent, so {"scheme": null} decodes to no scheme.
  if (it == object.end() || it->is_null()) return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) fail(std::string("'") + key + "' must be true or false");
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) fail(std::string("'") + key + "' must be a string");
  } else {
    // Here T is a vector of strings. Each element is checked, so a mixed array like ["Debug", 1]
    // fails with this message instead of the library's.
    if (!it->is_array()) fail(std::string("'") + key + "' must be an array of strings");
    for (const auto& element : *it)
      if (!element.is_string()) fail(std::string("'") + key + "' must be an array of strings");
  }
  return it->get<T>();
}

}  // namespace

void to_json(json& object, const Project& project) {
  // Starting from an empty object drops whatever the target held before.
  object = json::object();
  object["id"] = project.id.uuidString();
  object["name"] = project.name;
  object["path"] = project.path;
  putOptional(object, "scheme", project.scheme);
  object["configuration"] = project.configuration;
  putOptional(object, "destinationUDID", project.destinationUDID);
  putOptional(object, "attachOnRun", project.attachOnRun);
  putOptional(object, "iconPath", project.iconPath);
  putOptional(object, "cachedSchemes", project.cachedSchemes);
  putOptional(object, "cachedConfigurations", project.cachedConfigurations);
  putOptional(object, "cachedSimulatorNeeds", project.cachedSimulatorNeeds);
}

void from_json(const json& object, Project& project) {
  if (!object.is_object()) fail("a project must be a JSON object");
  // The id is read first, so a bad id is reported even when other keys are also wrong.
  auto id = UUID::parse(requiredString(object, "id"));
  if (!id) fail("'id' is not a UUID");
  Project decoded;
  decoded.id = *id;
  decoded.name = requiredString(object, "name");
  decoded.path = requiredString(object, "path");
  decoded.scheme = optionalValue<std::string>(object, "scheme");
  decoded.configuration = requiredString(object, "configuration");
  decoded.destinationUDID = optionalValue<std::string>(object, "destinationUDID");
  decoded.attachOnRun = optionalValue<bool>(object, "attachOnRun");
  decoded.iconPath = optionalValue<std::string>(object, "iconPath");
  decoded.cachedSchemes = optionalValue<std::vector<std::string>>(object, "cachedSchemes");
  decoded.cachedConfigurations = optionalValue<std::vector<std::string>>(object, "cachedConfigurations");
  decoded.cachedSimulatorNeeds = optionalValue<std::vector<std::string>>(object, "cachedSimulatorNeeds");
  // Assigning only at the end leaves project untouched when any key throws.
  project = std::move(decoded);
}

Result<Project, std::string> decodeProject(const json& object) {
  try {
    return object.get<Project>();
  } catch (const json::exception& error) {
    // The exception's what() text becomes the failure reason.
    return Failure{std::string(error.what())};
  }
}

Result<std::vector<Project>, std::string> decodeProjects(const json& array) {
  if (!array.is_array()) return Failure{std::string("the project list must be a JSON array")};
  std::vector<Project> projects;
  projects.reserve(array.size());
  for (const auto& element : array) {
    auto project = decodeProject(element);
    // One bad element fails the whole list, and the reason gives no index.
    if (!project) return Failure{project.error()};
    projects.push_back(std::move(project).value());
  }
  return projects;
}

}  // namespace corvale

std::size_t std::hash<corvale::Project>::operator()(const corvale::Project& project) const noexcept {
  // Combines the id and path hashes with XOR. Projects equal under operator== share both, so they
  // always hash alike.
  return std::hash<corvale::UUID>{}(project.id) ^ std::hash<std::string>{}(project.path);
}
