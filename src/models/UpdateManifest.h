#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// The maker's update manifest: the newest released version, where to download it and what changed.
struct UpdateManifest {
  std::string version;
  std::string build;
  std::string downloadURL;  // an http or https URL, kept as the manifest wrote it
  std::optional<std::string> minimumSystemVersion;
  std::optional<std::vector<std::string>> releaseNotes;
  std::optional<std::string> publishedAt;  // shown as written, never read as a date

  bool operator==(const UpdateManifest&) const = default;
};

// Absent optionals are left out.
void to_json(nlohmann::json& json, const UpdateManifest& manifest);
// version, build and downloadURL are required strings; a missing or null optional is absent; unknown keys are
// ignored. A wrong type, a null among the release notes, or a downloadURL that is not an http or https URL
// throws nlohmann::json::exception.
void from_json(const nlohmann::json& json, UpdateManifest& manifest);
// The manifest in `body`, or nothing when it is not a JSON object of that shape.
std::optional<UpdateManifest> decodeUpdateManifest(std::string_view body);

}  // namespace corvale
