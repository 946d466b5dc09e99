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
// Build and archive name a workspace: the path itself, or the one inside a project bundle. Xcode makes that one
// only when it opens the project and fresh clones often lack it; without it they name the project, whose build
// data is the same.
std::vector<std::string> buildContainerOption(const Project& project);
// "-configuration" and the project's configuration, only when the last listing had no configurations or had it.
std::vector<std::string> configurationOption(const Project& project);

std::vector<std::string> listing(const Project& project);
std::vector<std::string> build(const BuildRequest& request);
// For a generic device of the project's platform: the Mac when that is its destination, iOS otherwise.
std::vector<std::string> archive(const Project& project, const std::string& archivePath);
// The settings of the built product (a scheme is required; the caller checks).
std::vector<std::string> showBuildSettings(const Project& project);

}  // namespace XcodebuildCommand

}  // namespace corvale
