#include "clients/XcodebuildCommand.h"

#include "models/DestinationSpecifier.h"

#include <algorithm>
#include <filesystem>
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

std::vector<std::string> archive(const Project& project, const std::string& archivePath) {
  std::vector<std::string> arguments{"xcodebuild", "archive"};
  append(arguments, buildContainerOption(project));
  append(arguments, {"-archivePath", archivePath, "-allowProvisioningUpdates", "-skipMacroValidation", "-quiet"});
  // Left to choose, xcodebuild takes the first destination it lists, which can be the Mac.
  append(arguments, {"-destination", project.isMacDestination() ? "generic/platform=macOS" : "generic/platform=iOS"});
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
