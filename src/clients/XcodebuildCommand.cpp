#include "clients/XcodebuildCommand.h"

#include "models/DestinationSpecifier.h"

#include <algorithm>

namespace corvale::XcodebuildCommand {

namespace {

void append(std::vector<std::string>& arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
}

}  // namespace

std::vector<std::string> containerOption(const Project& project) {
  return {project.isWorkspace() ? "-workspace" : "-project", project.path};
}

std::string buildWorkspacePath(const Project& project) {
  return project.isWorkspace() ? project.path : project.path + "/project.xcworkspace";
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
  append(arguments, {"build", "-workspace", buildWorkspacePath(project)});
  if (project.scheme) append(arguments, {"-scheme", *project.scheme});
  append(arguments, configurationOption(project));
  append(arguments, {"-destination", destinationSpecifier(project).value_or("generic/platform=iOS Simulator")});
  append(arguments, {"-quiet", "-skipMacroValidation"});
  return arguments;
}

std::vector<std::string> archive(const Project& project, const std::string& archivePath) {
  std::vector<std::string> arguments{"xcodebuild", "archive", "-workspace", buildWorkspacePath(project),
                                     "-archivePath", archivePath, "-allowProvisioningUpdates",
                                     "-skipMacroValidation", "-quiet"};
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
