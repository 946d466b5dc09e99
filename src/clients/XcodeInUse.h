#pragma once

#include "clients/Shell.h"
#include "clients/ToolPaths.h"
#include "runtime/Result.h"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace corvale {

// The Xcode whose developer folder `xcode-select -p` names. What belongs to it (its simulator window, the Xcode that
// opens a project) is found from that folder, never by an app name: a Mac may hold several Xcodes, named
// Xcode-beta.app or Xcode-16.4.app.
struct XcodeInUse {
  std::string developerFolder;     // /Applications/Xcode-beta.app/Contents/Developer
  std::optional<std::string> app;  // /Applications/Xcode-beta.app; nothing when no .app holds the folder (the
                                   // Command Line Tools)

  // From xcode-select's answer; nothing for an empty one.
  static std::optional<XcodeInUse> from(std::string_view developerFolder);
  // Nothing when xcode-select names no folder; fails only when it can't be started.
  static Result<std::optional<XcodeInUse>, Shell::LaunchError> find(const ToolPaths& tools, std::stop_token token);

  bool operator==(const XcodeInUse&) const = default;
};

}  // namespace corvale
