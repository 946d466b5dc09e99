#pragma once

#include "clients/ToolPaths.h"
#include "clients/XcodeError.h"
#include "models/Project.h"
#include "runtime/Result.h"

#include <filesystem>
#include <stop_token>
#include <string>
#include <variant>

namespace corvale {

// A project's marketing version and build number; either may be empty when it can't be found.
struct VersionNumbers {
  std::string marketing;
  std::string build;
  bool operator==(const VersionNumbers&) const = default;
};

// The live bodies of XcodeClient's readVersions and setVersions.

// From project.pbxproj when an .xcodeproj sets both literally; otherwise from xcodebuild's resolved settings,
// filling what is still empty from the app's Info.plist through PlistBuddy.
Result<VersionNumbers, XcodeError> readVersions(const ToolPaths& tools, const Project& project,
                                                std::stop_token token = {});

// Rewrites the MARKETING_VERSION and CURRENT_PROJECT_VERSION lines of project.pbxproj (an empty text leaves that
// setting alone). Refuses, writing nothing, when a setting has no line in the file or a value holds a line
// break; writes nothing when the text would not change; replaces the file atomically otherwise.
Result<std::monostate, XcodeError> setVersions(const ToolPaths& tools, const Project& project,
                                               const std::string& marketing, const std::string& build,
                                               std::stop_token token = {});

// project.pbxproj of the project bundle; for a workspace, of the app target's project as xcodebuild reports it.
Result<std::filesystem::path, XcodeError> projectFileURL(const ToolPaths& tools, const Project& project,
                                                         std::stop_token token = {});

}  // namespace corvale
