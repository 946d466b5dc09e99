#pragma once

#include "support/Paths.h"

#include <filesystem>
#include <string_view>

namespace corvale {

// Where the saved project list, the memory-reduction settings and the forced-update floor live. Creates nothing: the application
// creates the storage folder at launch.
struct StoragePaths {
  Paths paths;

  static StoragePaths live() { return StoragePaths{Paths::live()}; }

  std::filesystem::path folder() const { return paths.storageFolder(); }
  std::filesystem::path file(std::string_view name) const { return folder() / name; }
  std::filesystem::path projectsFile() const { return file("projects.json"); }
  std::filesystem::path simulatorsFile() const { return file("simulators.json"); }
  std::filesystem::path minimumVersionFile() const { return file("minimum-version.json"); }

  bool operator==(const StoragePaths&) const = default;
};

}  // namespace corvale
