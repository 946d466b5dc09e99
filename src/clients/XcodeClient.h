#pragma once

#include "clients/Shell.h"
#include "clients/ToolPaths.h"
#include "clients/XcodeError.h"
#include "models/AppProduct.h"
#include "models/BuildEvent.h"
#include "models/BuildRequest.h"
#include "models/Project.h"
#include "models/ProjectListing.h"
#include "models/Toolchain.h"
#include "runtime/Clock.h"
#include "runtime/EventStream.h"
#include "runtime/Result.h"
#include "support/Paths.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace corvale {

// How the features reach Xcode. Every tool runs through Shell by absolute path and without a working folder;
// blocking operations take the effect's stop token, which terminates the tool. Build and archive return their
// stream at once; their failures arrive as events.
struct XcodeClient {
  using Done = std::monostate;

  // The marketing version (MARKETING_VERSION) and the build number (CURRENT_PROJECT_VERSION); either may be empty.
  struct Versions {
    std::string marketing;
    std::string build;
    bool operator==(const Versions&) const = default;
  };

  // Never fails: what can't be determined stays absent, with a diagnostic when xcodebuild is not usable.
  std::function<Toolchain(std::stop_token)> toolchain;
  std::function<Result<ProjectListing, XcodeError>(const Project&, std::stop_token)> listing;
  // Approves the known macro packages first (on the calling thread), then starts xcodebuild.
  std::function<EventStream<BuildEvent>(const BuildRequest&)> build;
  std::function<Result<AppProduct, XcodeError>(const Project&, std::stop_token)> resolveProduct;
  std::function<Result<Done, XcodeError>(const Project&, std::stop_token)> openInXcode;
  // A relative file path (as build output may print one) is taken from the project's folder: xed only ever
  // receives an absolute path, which it can't mistake for an option.
  std::function<Result<Done, XcodeError>(const Project&, const std::string& filePath, std::optional<std::int64_t> line,
                                         std::stop_token)>
      openFile;
  std::function<Result<Versions, XcodeError>(const Project&, std::stop_token)> readVersions;
  // An empty text leaves that setting as it is.
  std::function<Result<Done, XcodeError>(const Project&, const std::string& marketing, const std::string& build,
                                         std::stop_token)>
      setVersions;
  // Approves macros, reads the built product's platform (the token stops that) and creates the archive's folder
  // first, then starts xcodebuild. Stopped before xcodebuild starts, the stream ends with no event.
  std::function<EventStream<BuildEvent>(const Project&, const std::string& archivePath, std::stop_token)> archive;
  std::function<Result<Done, XcodeError>(const std::string& archivePath, std::stop_token)> openArchive;
  std::function<Result<Done, XcodeError>(const std::string& appPath, std::stop_token)> launchMacApp;

  // The tools under `tools`, the user's folders under `paths`.
  // `clock` paces the waits around a Mac app's launch.
  static XcodeClient live(ToolPaths tools, Paths paths, std::shared_ptr<Clock> clock = std::make_shared<LiveClock>());
  // Every operation reports an unimplemented dependency when called and fails.
  static XcodeClient test();
};

// The toolchain check's reading of what it ran: xcode-select's folder, `xcodebuild -version` and
// `simctl list -j runtimes`.
Toolchain toolchainFrom(std::optional<std::string> developerDirectory,
                        const Result<Shell::CommandResult, Shell::LaunchError>& version,
                        const Result<Shell::CommandResult, Shell::LaunchError>& runtimes);

// A file path as xed receives it: absolute paths unchanged, relative ones joined to the folder that holds the
// project's bundle.
std::string absoluteFilePath(const Project& project, const std::string& filePath);

}  // namespace corvale
