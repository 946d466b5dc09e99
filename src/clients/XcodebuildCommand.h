#pragma once

#include "models/BuildRequest.h"
#include "models/Project.h"

#include <string>
#include <vector>

namespace corvale {

// The argument lists that xcrun receives for xcodebuild, starting with "xcodebuild".
namespace XcodebuildCommand {

// "-workspace" for a path ending in ".xcworkspace", otherwise "-project"; then the path.
std::vector<std::string> containerOption(const Project& project);
// Build and archive always name a workspace: the one inside a project bundle when the path is a project.
std::string buildWorkspacePath(const Project& project);
// "-configuration" and the project's configuration, only when the last listing had no configurations or had it.
std::vector<std::string> configurationOption(const Project& project);

std::vector<std::string> listing(const Project& project);
std::vector<std::string> build(const BuildRequest& request);
std::vector<std::string> archive(const Project& project, const std::string& archivePath);
// The settings of the built product (a scheme is required; the caller checks).
std::vector<std::string> showBuildSettings(const Project& project);

}  // namespace XcodebuildCommand

}  // namespace corvale
