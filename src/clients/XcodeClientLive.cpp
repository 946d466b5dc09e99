#include "clients/XcodeClient.h"
#include "clients/XcodeClientVersions.h"

#include "clients/BuildSettingsParser.h"
#include "clients/DerivedDataLocation.h"
#include "clients/SchemeListParser.h"
#include "clients/XcodeInUse.h"
#include "clients/XcodebuildCommand.h"
#include "runtime/Clock.h"
#include "support/MacroApproval.h"
#include "support/PropertyList.h"

#include <chrono>
#include <filesystem>
#include <string_view>

namespace corvale {

namespace {

using Capture = Result<Shell::CommandResult, Shell::LaunchError>;

// The opening operations report only a tool that could not be started.
Result<XcodeClient::Done, XcodeError> launched(const Capture& result) {
  if (!result) return Failure{XcodeError::launchFailed(result.error().message)};
  return XcodeClient::Done{};
}

// xcodebuild must end with status 0; its output is then the caller's to read.
Result<std::string, XcodeError> succeeded(Capture result) {
  if (!result) return Failure{XcodeError::launchFailed(result.error().message)};
  if (result->exitCode != 0) return Failure{XcodeError::commandFailed(std::move(result->output))};
  return std::move(result->output);
}

// The text as an extended regular expression that matches only itself, as pkill and pgrep take patterns.
std::string literalPattern(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// `open` only brings forward an app that already runs from the bundle, so the build it started last time is ended
// first: by the full path of its executable, which begins its command line. Never by name: another copy of the app
// elsewhere, or a helper beside its executable, keeps running. macOS starts the app by its resolved path, so a
// build folder reached through a link (/tmp is /private/tmp) is matched under both spellings. Killed, so an app
// that ignores SIGTERM can't stay to be brought forward; `open` waits until it is gone. True when an instance was
// ended.
bool endRunningInstance(const ToolPaths& tools, Clock& clock, const std::string& appPath, std::stop_token token) {
  const auto info = PropertyList::read(std::filesystem::path(appPath) / "Contents/Info.plist");
  const PlistValue* name = info ? info->find("CFBundleExecutable") : nullptr;
  if (!name || !name->string() || name->string()->empty()) return false;
  const std::string executable = "/Contents/MacOS/" + *name->string();
  std::string spellings = literalPattern(appPath + executable);
  std::error_code error;
  const auto resolved = std::filesystem::canonical(appPath, error);
  if (!error && resolved.string() != appPath) spellings += "|" + literalPattern(resolved.string() + executable);
  const std::string pattern = "^(" + spellings + ")( |$)";
  auto killed = Shell::capture(tools.pkill(), {"-9", "-f", pattern}, std::nullopt, token);
  if (!killed || killed->exitCode != 0) return false;
  for (int poll = 0; poll < 250; ++poll) {  // 5 s: a killed process is gone well before
    auto found = Shell::capture(tools.pgrep(), {"-f", pattern}, std::nullopt, token);
    if (!found || found->exitCode != 0 || !clock.sleepFor(std::chrono::milliseconds(20), token)) break;
  }
  return true;
}

// The generic device of the platform the app is built for at the project's destination: what the scheme builds
// decides, not the destination picked (the Mac is offered for every project, and a device may be an Apple TV).
// xcodebuild refuses to read them for a destination it can't find (a device unplugged since it was picked), and the
// archive needs no device: then they are read without one (XcodebuildCommand::archiveDestination). Nothing when the
// settings can't be read either way; the archive then goes by the destination.
std::optional<std::string> archiveDestination(const ToolPaths& tools, const Project& project, std::stop_token token) {
  if (!project.scheme) return std::nullopt;
  auto read = [&](const Project& of) {
    return Shell::capture(tools.xcrun(), XcodebuildCommand::showBuildSettings(of), std::nullopt, token);
  };
  auto result = read(project);
  bool withoutDestination = !project.destinationUDID;
  if (result && result->exitCode != 0 && project.destinationUDID && !token.stop_requested()) {
    Project anywhere = project;
    anywhere.destinationUDID.reset();
    result = read(anywhere);
    withoutDestination = true;
  }
  auto output = succeeded(std::move(result));
  if (!output) return std::nullopt;
  auto settings = BuildSettingsParser::productSettings(*output);
  return settings ? XcodebuildCommand::archiveDestination(*settings, project, withoutDestination) : std::nullopt;
}

}  // namespace

XcodeClient XcodeClient::live(ToolPaths tools, Paths paths, std::shared_ptr<Clock> clock) {
  XcodeClient client;

  client.toolchain = [tools](std::stop_token token) {
    auto developerDirectory = Shell::output(tools.xcodeSelect(), {"-p"}, token);
    auto version = Shell::capture(tools.xcrun(), {"xcodebuild", "-version"}, std::nullopt, token);
    auto runtimes = Shell::capture(tools.xcrun(), {"simctl", "list", "-j", "runtimes"}, std::nullopt, token);
    return toolchainFrom(std::move(developerDirectory), version, runtimes);
  };

  client.listing = [tools](const Project& project, std::stop_token token) -> Result<ProjectListing, XcodeError> {
    auto output = succeeded(Shell::capture(tools.xcrun(), XcodebuildCommand::listing(project), std::nullopt, token));
    if (!output) return Failure{output.error()};
    return SchemeListParser::listing(*output);
  };

  client.build = [tools, paths](const BuildRequest& request) {
    MacroApproval::approve(request.project, paths, currentDerivedDataLocation(tools, paths, request.project));
    return Shell::stream(tools.xcrun(), XcodebuildCommand::build(request));
  };

  client.resolveProduct = [tools](const Project& project, std::stop_token token) -> Result<AppProduct, XcodeError> {
    if (!project.scheme) return Failure{XcodeError::noSchemeSelected()};
    auto output =
        succeeded(Shell::capture(tools.xcrun(), XcodebuildCommand::showBuildSettings(project), std::nullopt, token));
    if (!output) return Failure{output.error()};
    auto product = BuildSettingsParser::product(*output);
    if (!product) return Failure{XcodeError::noBuildSettings()};
    return *product;
  };

  // The Xcode that xcode-select names, which `open -a Xcode` misses when it is called Xcode-beta.app. With only the
  // Command Line Tools selected, whichever Xcode LaunchServices knows by that name.
  client.openInXcode = [tools](const Project& project, std::stop_token token) -> Result<Done, XcodeError> {
    auto xcode = XcodeInUse::find(tools, token);
    if (!xcode) return Failure{XcodeError::launchFailed(xcode.error().message)};
    const std::string app = *xcode && (*xcode)->app ? *(*xcode)->app : "Xcode";
    return launched(Shell::capture(tools.open(), {"-a", app, project.path}, std::nullopt, token));
  };

  client.openFile = [tools](const Project& project, const std::string& filePath, std::optional<std::int64_t> line,
                            std::stop_token token) {
    std::vector<std::string> arguments{"xed"};
    if (line) arguments.insert(arguments.end(), {"--line", std::to_string(*line)});
    arguments.push_back(absoluteFilePath(project, filePath));
    return launched(Shell::capture(tools.xcrun(), arguments, std::nullopt, token));
  };

  client.readVersions = [tools](const Project& project, std::stop_token token) {
    return readProjectVersions(tools, project, token);
  };

  client.setVersions = [tools](const Project& project, const std::string& marketing, const std::string& build,
                               std::stop_token token) {
    return setProjectVersions(tools, project, marketing, build, token);
  };

  client.archive = [tools, paths](const Project& project, const std::string& archivePath, std::stop_token token) {
    MacroApproval::approve(project, paths, currentDerivedDataLocation(tools, paths, project));
    auto destination = archiveDestination(tools, project, token);
    if (token.stop_requested())
      return EventStream<BuildEvent>::make([](EventStream<BuildEvent>::Continuation events) { events.finish(); });
    auto arguments = XcodebuildCommand::archive(project, archivePath, destination);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(archivePath).parent_path(), ignored);
    return Shell::stream(tools.xcrun(), arguments);
  };

  client.openArchive = [tools](const std::string& archivePath, std::stop_token token) {
    return launched(Shell::capture(tools.open(), {archivePath}, std::nullopt, token));
  };

  // Unlike the other openings, a refusal matters here: the run would otherwise report an app that never started.
  // LaunchServices learns of an ended instance's death on its own time and may refuse the bundle until then
  // (error -600), so once an instance was ended a refusal is tried again.
  client.launchMacApp = [tools, clock](const std::string& appPath, std::stop_token token) -> Result<Done, XcodeError> {
    const bool ended = endRunningInstance(tools, *clock, appPath, token);
    for (int attempt = 1;; ++attempt) {
      auto result = Shell::capture(tools.open(), {appPath}, std::nullopt, token);
      if (!result || result->exitCode == 0) return launched(result);
      if (!ended || attempt == 3 || !clock->sleepFor(std::chrono::milliseconds(500), token))
        return Failure{XcodeError::openFailed(std::move(result->output))};
    }
  };

  return client;
}

}  // namespace corvale
