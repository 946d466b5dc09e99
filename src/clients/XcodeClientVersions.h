#pragma once

#include "clients/ToolPaths.h"
#include "clients/XcodeClient.h"
#include "clients/XcodeError.h"
#include "models/Project.h"
#include "runtime/Result.h"

#include <filesystem>
#include <stop_token>
#include <string>

namespace corvale {

// The live bodies of XcodeClient's readVersions and setVersions.

// From project.pbxproj when an .xcodeproj sets both literally; otherwise from xcodebuild's resolved settings,
// filling what is still empty from the app's Info.plist through PlistBuddy.
Result<XcodeClient::Versions, XcodeError> readProjectVersions(const ToolPaths& tools, const Project& project,
                                                              std::stop_token token = {});

// Rewrites the MARKETING_VERSION and CURRENT_PROJECT_VERSION lines of project.pbxproj (an empty text leaves that
// setting alone). Refuses, writing nothing, when a setting has no line in the file or a value holds a line
// break; writes nothing when the text would not change; replaces the file atomically otherwise.
Result<XcodeClient::Done, XcodeError> setProjectVersions(const ToolPaths& tools, const Project& project,
                                                        const std::string& marketing, const std::string& build,
                                                        std::stop_token token = {});

// project.pbxproj of the project bundle; for a workspace, of the app target's project as xcodebuild reports it.
Result<std::filesystem::path, XcodeError> projectFileURL(const ToolPaths& tools, const Project& project,
                                                         std::stop_token token = {});

}  // namespace corvale
