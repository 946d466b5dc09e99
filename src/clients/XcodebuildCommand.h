#pragma once

#include "clients/BuildSettingsParser.h"
#include "models/BuildRequest.h"
#include "models/Project.h"

#include <optional>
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
// The generic device of the built product's platform (PLATFORM_NAME, and IS_MACCATALYST for a Mac Catalyst build),
// as -destination takes it; nothing for a platform not known here.
std::optional<std::string> genericDestination(const BuildSettingsParser::Settings& productSettings);
// The archive's generic device, from the app's settings: genericDestination, except when they were read without a
// destination (none saved, or the saved one is gone). xcodebuild then answers for the first destination it lists,
// the Mac for an app that also runs there, so an app that runs on iOS is archived for iOS unless the Mac is the
// project's destination.
std::optional<std::string> archiveDestination(const BuildSettingsParser::Settings& productSettings,
                                              const Project& project, bool readWithoutDestination);
// For `destination`, a generic device (genericDestination); without one, the Mac when that is the project's
// destination, iOS otherwise.
std::vector<std::string> archive(const Project& project, const std::string& archivePath,
                                 const std::optional<std::string>& destination);
// The settings of the built product (a scheme is required; the caller checks).
std::vector<std::string> showBuildSettings(const Project& project);

}  // namespace XcodebuildCommand

}  // namespace corvale
