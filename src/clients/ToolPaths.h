#pragma once

#include <string>
#include <string_view>

namespace corvale {

// Absolute paths of the tools the system starts. With $CORVALE_TOOL_ROOT set (tests, the Linux demo) every path
// is prefixed with it, so the stand-in toolchain answers instead of Xcode.
struct ToolPaths {
  std::string root;  // empty: the real tools

  static ToolPaths live();  // from $CORVALE_TOOL_ROOT
  static ToolPaths withRoot(std::string root) { return ToolPaths{std::move(root)}; }

  std::string path(std::string_view absolute) const { return root + std::string(absolute); }
  std::string xcrun() const { return path("/usr/bin/xcrun"); }
  std::string xcodeSelect() const { return path("/usr/bin/xcode-select"); }
  std::string open() const { return path("/usr/bin/open"); }
  std::string plistBuddy() const { return path("/usr/libexec/PlistBuddy"); }
  std::string pkill() const { return path("/usr/bin/pkill"); }
  std::string killall() const { return path("/usr/bin/killall"); }
  std::string pgrep() const { return path("/usr/bin/pgrep"); }
  std::string defaults() const { return path("/usr/bin/defaults"); }

  bool operator==(const ToolPaths&) const = default;
};

}  // namespace corvale
