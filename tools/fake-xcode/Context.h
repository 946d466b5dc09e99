#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fakexcode {

// <root>/state/config.json, every key optional:
//   {"home": "/abs/home",                       folder under which Library/Developer/... lives
//    "developerDir": "/Applications/Xcode.app/Contents/Developer",
//    "xcodeLayout": 27,                         lays out the .app holding developerDir (XcodeApp.h)
//    "otherXcodes": [{"app": "/abs/Xcode-beta.app", "layout": 27}],
//                                               installed beside it, laid out the same way
//    "xcodeVersion": "16.4", "xcodeBuild": "16F6",
//    "scenario": "errors"}                      overrides every project's default scenario
// Without "home" the stand-in uses $HOME (the Linux demo), else <root>/home.
struct Config {
  std::filesystem::path home;
  std::string developerDir = "/Applications/Xcode.app/Contents/Developer";
  std::optional<int> xcodeLayout;  // 26 or 27; without it nothing is laid out
  struct OtherXcode {
    std::filesystem::path app;
    int layout = 27;
  };
  std::vector<OtherXcode> otherXcodes;  // not the one xcode-select names, yet known to LaunchServices
  std::string xcodeVersion = "16.4";
  std::string xcodeBuild = "16F6";
  std::optional<std::string> scenario;
};

// A state a fault switch asks a simctl command to leave behind (Faults.h): after the command's work, the next
// `polls` listings show the simulator it named in `state`; a negative count shows it for good.
struct Linger {
  std::string state;
  int polls = 1;
};

// One call of the stand-in: which tool root it belongs to, the name it was called by and its arguments.
struct Context {
  std::filesystem::path root;   // the tool root, <root>/usr/bin/xcrun being one of the links
  std::filesystem::path state;  // <root>/state, created on first use
  std::string tool;             // xcrun, xcode-select, open, PlistBuddy, pkill, killall, pgrep, defaults, launchctl
  std::vector<std::string> args;
  std::filesystem::path cwd;
  Config config;
  std::optional<Linger> linger;  // from the fault rule this call matched

  // Builds the context of this call from the link path in argv[0]; throws ToolError when no root is found.
  static Context make(std::string_view argv0, std::vector<std::string> args);
  // The context of a tool root given directly (the test helper's commands).
  static Context forRoot(const std::filesystem::path& root);

  std::filesystem::path derivedData() const { return config.home / "Library/Developer/Xcode/DerivedData"; }
  std::filesystem::path stateFile(std::string_view name) const { return state / std::string(name); }
};

// The tool root that holds a link such as <root>/usr/bin/xcrun or <root>/usr/libexec/PlistBuddy.
std::optional<std::filesystem::path> toolRootFrom(std::string_view argv0);

}  // namespace fakexcode
