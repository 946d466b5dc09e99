#include "clients/XcodeClientVersions.h"

#include "support/Utf8.h"

#include "clients/BuildSettingsParserVersions.h"
#include "clients/Shell.h"
#include "support/Utf8.h"
#include "clients/XcodebuildCommand.h"
#include "runtime/AtomicFile.h"
#include "support/ProjectVersions.h"

#include <system_error>
#include <vector>

namespace corvale {

namespace {

constexpr const char* marketingSetting = "MARKETING_VERSION";
constexpr const char* buildSetting = "CURRENT_PROJECT_VERSION";

std::vector<std::string> versionSettingsArguments(const Project& project) {
  std::vector<std::string> arguments{"xcodebuild", "-showBuildSettings", "-json"};
  for (auto& argument : XcodebuildCommand::containerOption(project)) arguments.push_back(std::move(argument));
  arguments.push_back("-scheme");
  arguments.push_back(project.scheme.value_or(""));
  for (auto& argument : XcodebuildCommand::configurationOption(project)) arguments.push_back(std::move(argument));
  return arguments;
}

// xcodebuild's resolved settings of the project's scheme, without a destination.
Result<std::string, XcodeError> versionSettingsOutput(const ToolPaths& tools, const Project& project,
                                                      std::stop_token token) {
  auto run = Shell::capture(tools.xcrun(), versionSettingsArguments(project), std::nullopt, token);
  if (!run) return Failure{XcodeError::launchFailed(run.error().message)};
  if (run->exitCode != 0) return Failure{XcodeError::commandFailed(run->output)};
  return std::move(run->output);
}

// One key of the Info.plist through PlistBuddy; the value stays when the tool fails or prints a reference.
void fillFromInfoPlist(const ToolPaths& tools, const std::string& infoPlist, const char* key, std::string& value,
                       std::stop_token token) {
  auto run = Shell::capture(tools.plistBuddy(), {"-c", std::string("Print :") + key, infoPlist}, std::nullopt, token);
  if (!run || run->exitCode != 0) return;
  std::string printed = Utf8::trimmedWhitespace(run->output);
  if (!printed.empty() && !printed.starts_with("$(")) value = std::move(printed);
}

}  // namespace

Result<XcodeClient::Versions, XcodeError> readProjectVersions(const ToolPaths& tools, const Project& project,
                                                              std::stop_token token) {
  if (!project.isWorkspace()) {
    auto literal = projectFileVersions(std::filesystem::path(project.path) / "project.pbxproj");
    if (literal.marketing && literal.build && !literal.marketing->empty() && !literal.build->empty()) {
      return XcodeClient::Versions{*literal.marketing, *literal.build};
    }
  }
  if (!project.scheme) return Failure{XcodeError::noSchemeSelected()};
  auto output = versionSettingsOutput(tools, project, token);
  if (!output) return Failure{output.error()};

  auto settings = BuildSettingsParser::versions(*output);
  XcodeClient::Versions numbers{settings.marketing, settings.build};
  if (!numbers.marketing.empty() && !numbers.build.empty()) return numbers;
  std::error_code error;
  if (settings.infoPlistPath && std::filesystem::exists(*settings.infoPlistPath, error)) {
    if (numbers.marketing.empty()) {
      fillFromInfoPlist(tools, *settings.infoPlistPath, "CFBundleShortVersionString", numbers.marketing, token);
    }
    if (numbers.build.empty()) {
      fillFromInfoPlist(tools, *settings.infoPlistPath, "CFBundleVersion", numbers.build, token);
    }
  }
  return numbers;
}

Result<std::filesystem::path, XcodeError> projectFileURL(const ToolPaths& tools, const Project& project,
                                                         std::stop_token token) {
  if (!project.isWorkspace()) return std::filesystem::path(project.path) / "project.pbxproj";
  if (!project.scheme) return Failure{XcodeError::noSchemeSelected()};
  auto output = versionSettingsOutput(tools, project, token);
  if (!output) return Failure{output.error()};
  auto projectPath = BuildSettingsParser::projectFilePath(*output);
  if (!projectPath) return Failure{XcodeError::noBuildSettings()};
  return std::filesystem::path(*projectPath) / "project.pbxproj";
}

Result<XcodeClient::Done, XcodeError> setProjectVersions(const ToolPaths& tools, const Project& project,
                                                        const std::string& marketing, const std::string& build,
                                                        std::stop_token token) {
  // What the user typed must stay one value on its line: checked before anything runs or is read.
  std::optional<std::string> marketingLiteral;
  std::optional<std::string> buildLiteral;
  if (!marketing.empty() && !(marketingLiteral = projectFileLiteral(marketing))) {
    return Failure{
        XcodeError::commandFailed("The marketing version can't contain a line break or a control character.")};
  }
  if (!build.empty() && !(buildLiteral = projectFileLiteral(build))) {
    return Failure{XcodeError::commandFailed("The build number can't contain a line break or a control character.")};
  }

  auto file = projectFileURL(tools, project, token);
  if (!file) return Failure{file.error()};
  auto original = readFile(*file);
  if (!original || Utf8::repaired(*original) != *original) {
    return Failure{XcodeError::commandFailed("Could not read " + file->string())};
  }

  std::vector<std::string> missing;
  std::string text = *original;
  if (marketingLiteral) {
    auto replaced = replaceSetting(marketingSetting, *marketingLiteral, text);
    if (replaced.count == 0) missing.push_back(marketingSetting);
    text = std::move(replaced.text);
  }
  if (buildLiteral) {
    auto replaced = replaceSetting(buildSetting, *buildLiteral, text);
    if (replaced.count == 0) missing.push_back(buildSetting);
    text = std::move(replaced.text);
  }
  if (!missing.empty()) {
    std::string names = missing.front();
    if (missing.size() > 1) names += " and " + missing.back();
    return Failure{XcodeError::commandFailed("This project sets " + names + " outside the " +
                                             "project file (an .xcconfig or a literal Info.plist), which Corvale " +
                                             "can't edit safely. Update it in Xcode.")};
  }
  if (text == *original) return XcodeClient::Done{};
  if (auto reason = writeFileAtomically(*file, text)) {
    // The system's reason, shown as it is (the error kind that carries one unchanged).
    return Failure{XcodeError::launchFailed("Could not write " + file->string() + ": " + *reason)};
  }
  return XcodeClient::Done{};
}

}  // namespace corvale
