#include "clients/ResetClient.h"

#include "clients/DerivedDataLocation.h"
#include "clients/Shell.h"
#include "runtime/IssueReporting.h"
#include "support/DerivedDataFolders.h"
#include "support/FailureText.h"

#include <string_view>
#include <system_error>
#include <vector>

namespace corvale {

namespace {

std::string containerOption(const Project& project) { return project.isWorkspace() ? "-workspace" : "-project"; }

Result<Shell::CommandResult, XcodeError> run(const std::string& tool, const std::vector<std::string>& arguments,
                                             std::stop_token token) {
  auto result = Shell::capture(tool, arguments, std::nullopt, token);
  if (!result) return Failure{XcodeError::launchFailed(result.error().message)};
  return std::move(*result);
}

// The scheme, when the project has one, goes along: xcodebuild refuses a workspace without one.
std::vector<std::string> withScheme(std::vector<std::string> arguments, const Project& project) {
  if (project.scheme) arguments.insert(arguments.end(), {"-scheme", *project.scheme});
  return arguments;
}

// A workspace's packages resolve for one of its schemes; a project's need none, and a saved scheme renamed since
// would only make xcodebuild refuse.
bool resolveNeedsScheme(const Project& project) {
  return project.isWorkspace() && (!project.scheme || project.scheme->empty());
}

Result<Shell::CommandResult, XcodeError> resolve(const ToolPaths& tools, const Project& project,
                                                 std::stop_token token) {
  std::vector<std::string> arguments{"xcodebuild", "-resolvePackageDependencies", containerOption(project),
                                     project.path};
  if (project.isWorkspace()) arguments = withScheme(std::move(arguments), project);
  return run(tools.xcrun(), arguments, token);
}

// The package state folder is removed only when the folders leading to it are real folders of the project, so
// a linked xcshareddata can't send the removal elsewhere. The swiftpm folder itself may be a link: removing it
// removes the link only.
bool packageStateReachable(const Project& project) {
  std::filesystem::path current(project.path);
  const std::vector<std::string> between = project.isWorkspace()
                                               ? std::vector<std::string>{"xcshareddata"}
                                               : std::vector<std::string>{"project.xcworkspace", "xcshareddata"};
  std::error_code error;
  for (const auto& name : between) {
    current /= name;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return false;
  }
  return true;
}

struct Removal {
  enum class Outcome { absent, removed, failed } outcome;
  std::string reason;  // failed: why what is there is still there, wholly or in part
};

// Removes what is at `path` when something is there: a folder with everything in it, or a link without what it
// points to. Links inside are removed, never followed.
Removal tryRemove(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {Removal::Outcome::absent, {}};
  const auto removed = std::filesystem::remove_all(path, error);
  if (error) return {Removal::Outcome::failed, error.message()};
  return {removed > 0 ? Removal::Outcome::removed : Removal::Outcome::absent, {}};
}

bool removeIfPresent(const std::filesystem::path& path) { return tryRemove(path).outcome == Removal::Outcome::removed; }

int removeDerivedData(const std::vector<std::filesystem::path>& folders, const std::filesystem::path& derivedData) {
  int count = 0;
  for (const auto& folder : folders) {
    if (folder.parent_path() != derivedData) continue;  // only entries of DerivedData itself
    if (removeIfPresent(folder)) ++count;
  }
  return count;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : std::string(separator)) + part;
  return text;
}

}  // namespace

std::filesystem::path packageStateFolder(const Project& project) {
  const std::filesystem::path path(project.path);
  if (project.isWorkspace()) return path / "xcshareddata" / "swiftpm";
  return path / "project.xcworkspace" / "xcshareddata" / "swiftpm";
}

ResetClient ResetClient::live(ToolPaths tools, Paths paths) {
  ResetClient client;
  client.resolvePackages = [tools](const Project& project, std::stop_token token) -> Summary {
    if (resolveNeedsScheme(project)) return Failure{XcodeError::noSchemeToResolve()};
    auto result = resolve(tools, project, token);
    if (!result) return Failure{result.error()};
    if (result->exitCode != 0) return Failure{XcodeError::commandFailed(result->output)};
    return std::string("Resolved Swift package dependencies.");
  };

  client.clean = [tools](const Project& project, std::stop_token token) -> Summary {
    auto result = run(tools.xcrun(), withScheme({"xcodebuild", "clean", containerOption(project), project.path}, project),
                      token);
    if (!result) return Failure{result.error()};
    if (result->exitCode != 0) return Failure{XcodeError::commandFailed(result->output)};
    return std::string("Cleaned build folder.");
  };

  client.clearDerivedData = [tools, paths](const Project& project, std::stop_token token) -> Summary {
    const auto derivedData = currentDerivedDataLocation(tools, paths, project, token);
    const auto folders = derivedDataFolders(project, derivedData);
    if (folders.empty()) return std::string("No DerivedData folders found for this project.");
    const int count = removeDerivedData(folders, derivedData);
    std::vector<std::string> names;
    for (const auto& folder : folders) names.push_back(folder.filename().string());
    return "Removed " + std::to_string(count) + " DerivedData folder(s): " + joined(names, ", ");
  };

  client.resetPackages = [tools, paths](const Project& project, std::stop_token token) -> Summary {
    std::vector<std::string> sentences;
    const auto state = packageStateFolder(project);
    if (packageStateReachable(project) && removeIfPresent(state)) {
      sentences.push_back("Removed " + state.filename().string() + " package state.");
    }
    const auto derivedData = currentDerivedDataLocation(tools, paths, project, token);
    if (const int count = removeDerivedData(derivedDataFolders(project, derivedData), derivedData); count > 0) {
      sentences.push_back("Removed " + std::to_string(count) + " DerivedData folder(s).");
    }
    // Without a scheme xcodebuild would only refuse: the caches are gone all the same, and the next build
    // resolves them.
    if (resolveNeedsScheme(project)) {
      sentences.push_back("Not re-resolved: the packages resolve on the next build or once a scheme is chosen.");
      return joined(sentences, " ");
    }
    auto result = resolve(tools, project, token);
    if (!result) return Failure{result.error()};
    if (result->exitCode == 0) {
      sentences.push_back("Re-resolved packages.");
    } else {
      // The output goes nowhere else, so the summary carries its end.
      std::string sentence = "Re-resolve failed with exit status " + std::to_string(result->exitCode) + ".";
      if (auto tail = lastNonEmptyLines(result->output, 8); !tail.empty()) sentence += "\n" + tail;
      sentences.push_back(sentence);
    }
    return joined(sentences, " ");
  };

  client.clearGlobalSPMCache = [paths](std::stop_token) -> Summary {
    std::vector<std::string> cleared, notRemoved;
    for (const auto& folder : {paths.swiftpmCache(), paths.swiftpm()}) {
      const auto removal = tryRemove(folder);
      if (removal.outcome == Removal::Outcome::removed) cleared.push_back(folder.string());
      // Files left by `sudo swift build` or a locked file keep a cache the user must not take for gone.
      if (removal.outcome == Removal::Outcome::failed)
        notRemoved.push_back("Could not remove " + folder.string() + ": " + removal.reason);
    }
    std::vector<std::string> lines;
    if (!cleared.empty()) lines.push_back("Cleared global SwiftPM cache:\n" + joined(cleared, "\n"));
    lines.insert(lines.end(), notRemoved.begin(), notRemoved.end());
    if (lines.empty()) return std::string("No global SwiftPM cache found.");
    return joined(lines, "\n");
  };

  client.killStuckProcesses = [tools](std::stop_token token) -> Summary {
    // The process name, never the command line: an editor or a `tail` on an xcodebuild log must survive. xcrun
    // replaces itself with the tool, so a running build is named xcodebuild.
    auto killed = run(tools.pkill(), {"-9", "-x", "xcodebuild"}, token);
    if (!killed) return Failure{killed.error()};
    // Xcode 27 shows simulators in Device Hub instead of Simulator.app.
    bool quit = false;
    for (const char* app : {"Simulator", "DeviceHub"}) {
      auto quitApp = run(tools.killall(), {app}, token);
      if (!quitApp) return Failure{quitApp.error()};
      quit = quit || quitApp->exitCode == 0;
    }
    const std::string first =
        killed->exitCode == 0 ? "Killed stray xcodebuild process(es)." : "No stray xcodebuild processes.";
    return first + " " + (quit ? "Quit the Simulator app." : "Simulator was not running.");
  };
  return client;
}

ResetClient ResetClient::test() {
  // Reports the call and fails it, so a test that forgot to override a rung fails without crashing the effect.
  auto unimplementedRung = [](const char* name) {
    return [name](auto&&...) -> Summary {
      reportIssue(std::string("Unimplemented: ResetClient.") + name);
      return Failure{XcodeError::commandFailed(std::string("Unimplemented: ResetClient.") + name)};
    };
  };
  ResetClient client;
  client.resolvePackages = unimplementedRung("resolvePackages");
  client.clean = unimplementedRung("clean");
  client.clearDerivedData = unimplementedRung("clearDerivedData");
  client.resetPackages = unimplementedRung("resetPackages");
  client.clearGlobalSPMCache = unimplementedRung("clearGlobalSPMCache");
  client.killStuckProcesses = unimplementedRung("killStuckProcesses");
  return client;
}

}  // namespace corvale
