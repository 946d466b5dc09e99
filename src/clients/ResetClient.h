#pragma once

#include "clients/ToolPaths.h"
#include "clients/XcodeError.h"
#include "models/Project.h"
#include "runtime/Result.h"
#include "support/Paths.h"

#include <functional>
#include <stop_token>
#include <string>

namespace corvale {

// The reset ladder, from re-resolving packages up to killing stray build processes. Each rung returns a one-line
// summary for the project's console, or the error of a tool that could not start or failed.
struct ResetClient {
  using Summary = Result<std::string, XcodeError>;

  std::function<Summary(const Project&, std::stop_token)> resolvePackages;
  std::function<Summary(const Project&, std::stop_token)> clean;
  std::function<Summary(const Project&, std::stop_token)> clearDerivedData;
  std::function<Summary(const Project&, std::stop_token)> resetPackages;
  std::function<Summary(std::stop_token)> clearGlobalSPMCache;
  std::function<Summary(std::stop_token)> killStuckProcesses;

  static ResetClient live(ToolPaths tools, Paths paths);
  static ResetClient test();  // every operation fails the running test when called
};

// Where SwiftPM keeps a project's package state: xcshareddata/swiftpm of the workspace, or of the workspace inside
// the project bundle.
std::filesystem::path packageStateFolder(const Project& project);

}  // namespace corvale
