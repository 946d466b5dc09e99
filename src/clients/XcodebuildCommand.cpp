#include "clients/XcodebuildCommand.h"

#include "models/DestinationSpecifier.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace corvale::XcodebuildCommand {

namespace {

void append(std::vector<std::string>& arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
}

}  // namespace

std::vector<std::string> containerOption(const Project& project) {
  return {project.isWorkspace() ? "-workspace" : "-project", project.path};
}

std::vector<std::string> buildContainerOption(const Project& project) {
  if (project.isWorkspace()) return {"-workspace", project.path};
  const std::string inner = project.path + "/project.xcworkspace";
  std::error_code error;
  if (std::filesystem::is_regular_file(inner + "/contents.xcworkspacedata", error)) return {"-workspace", inner};
  return {"-project", project.path};
}

std::vector<std::string> configurationOption(const Project& project) {
  const auto& known = project.cachedConfigurations;
  bool pass = known && (known->empty() || std::find(known->begin(), known->end(), project.configuration) != known->end());
  if (!pass) return {};
  return {"-configuration", project.configuration};
}

std::vector<std::string> listing(const Project& project) {
  std::vector<std::string> arguments{"xcodebuild", "-list", "-json"};
  append(arguments, containerOption(project));
  return arguments;
}

std::vector<std::string> build(const BuildRequest& request) {
  const Project& project = request.project;
  std::vector<std::string> arguments{"xcodebuild"};
  if (request.cleanFirst) arguments.push_back("clean");
  arguments.push_back("build");
  append(arguments, buildContainerOption(project));
  if (project.scheme) append(arguments, {"-scheme", *project.scheme});
  append(arguments, configurationOption(project));
  append(arguments, {"-destination", destinationSpecifier(project).value_or("generic/platform=iOS Simulator")});
  append(arguments, {"-quiet", "-skipMacroValidation"});
  return arguments;
}

std::optional<std::string> genericDestination(const BuildSettingsParser::Settings& productSettings) {
  static const std::pair<const char*, const char*> platforms[] = {
      {"iphoneos", "iOS"}, {"iphonesimulator", "iOS"}, {"appletvos", "tvOS"},  {"appletvsimulator", "tvOS"},
      {"xros", "visionOS"}, {"xrsimulator", "visionOS"}, {"watchos", "watchOS"}, {"watchsimulator", "watchOS"},
      {"macosx", "macOS"},
  };
  const auto platformName = productSettings.find("PLATFORM_NAME");
  if (platformName == productSettings.end()) return std::nullopt;
  for (const auto& [name, platform] : platforms) {
    if (platformName->second != name) continue;
    std::string destination = std::string("generic/platform=") + platform;
    // A Catalyst app's Mac destinations all carry the variant; xcodebuild finds none for the bare platform.
    const auto catalyst = productSettings.find("IS_MACCATALYST");
    if (platformName->second == "macosx" && catalyst != productSettings.end() && catalyst->second == "YES")
      destination += ",variant=Mac Catalyst";
    return destination;
  }
  return std::nullopt;
}

std::optional<std::string> archiveDestination(const BuildSettingsParser::Settings& productSettings,
                                              const Project& project, bool readWithoutDestination) {
  const auto supported = productSettings.find("SUPPORTED_PLATFORMS");
  if (readWithoutDestination && !project.isMacDestination() && supported != productSettings.end()) {
    std::istringstream platforms(supported->second);
    for (std::string platform; platforms >> platform;)
      if (platform == "iphoneos") return "generic/platform=iOS";
  }
  return genericDestination(productSettings);
}

std::vector<std::string> archive(const Project& project, const std::string& archivePath,
                                 const std::optional<std::string>& destination) {
  std::vector<std::string> arguments{"xcodebuild", "archive"};
  append(arguments, buildContainerOption(project));
  append(arguments, {"-archivePath", archivePath, "-allowProvisioningUpdates", "-skipMacroValidation", "-quiet"});
  // Left to choose, xcodebuild takes the first destination it lists, which can be the Mac.
  append(arguments, {"-destination", destination.value_or(project.isMacDestination() ? "generic/platform=macOS"
                                                                                     : "generic/platform=iOS")});
  if (project.scheme) append(arguments, {"-scheme", *project.scheme});
  return arguments;
}

std::vector<std::string> showBuildSettings(const Project& project) {
  std::vector<std::string> arguments{"xcodebuild", "-showBuildSettings", "-json"};
  append(arguments, containerOption(project));
  append(arguments, {"-scheme", project.scheme.value_or("")});
  append(arguments, configurationOption(project));
  if (auto destination = destinationSpecifier(project)) append(arguments, {"-destination", *destination});
  return arguments;
}

}  // namespace corvale::XcodebuildCommand
