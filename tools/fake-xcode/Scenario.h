#pragma once

#include "Context.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fakexcode {

// What a project's xcodebuild answers, from fake-xcode.json in the project's folder (the folder holding the
// .xcodeproj or .xcworkspace, or up to two folders above it). Every key is optional:
//   {"scenario": "clean",                            the default scenario (state config "scenario" overrides)
//    "schemes": ["Shop"], "configurations": ["Debug", "Release"],
//                                                    a scheme may be {"name": "A", "targets": ["A", "ATests"]}: what
//                                                    it builds and shows, in that order; a bare name has every target
//    "project": "Shop.xcodeproj",                    a workspace's project, else the workspace's first FileRef
//    "platforms": ["iOS", "macOS"],                  where the schemes run; without "macOS" a Mac destination fails,
//                                                    without "iOS" an iOS one (device, simulator or generic) does;
//                                                    settings read without a destination are the Mac's when it is
//                                                    listed (Mac Catalyst too), else iOS's; SUPPORTED_PLATFORMS
//                                                    lists the platforms;
//                                                    "Mac Catalyst" instead of "macOS": the iOS app built for the Mac,
//                                                    whose Mac destinations carry that variant
//    "versionsFromProjectFile": true,                MARKETING_VERSION and CURRENT_PROJECT_VERSION from the first
//                                                    literal line of project.pbxproj (so rewritten versions show)
//    "buildSettings": {"SWIFT_VERSION": "5.0"},      added to every target's settings
//    "targets": [{"name": "Shop", "type": "app",     app, appex, framework, library (static) or xctest
//                 "bundleIdentifier": "com.example.Shop",
//                 "buildSettings": {"CODE_SIGN_ENTITLEMENTS": "Shop/Shop.entitlements", "INFOPLIST_FILE": "..."},
//                 "info": {"NSCameraUsageDescription": "..."},   extra keys of the built Info.plist
//                 "extensionPoint": "com.apple.widgetkit-extension",   appex only
//                 "app": {"lines": ["Hello"], "runsUntilStopped": true}}],   the built app's FakeApp.json
//    "list": STEP, "showBuildSettings": STEP, "build": STEP, "archive": STEP, "clean": STEP, "resolve": STEP,
//    "scenarios": {"errors": {...}, "long": {...}}}  each merged over the rest (JSON merge patch) when chosen
// STEP: {"log": "logs/build.log", "lines": ["..."], "exitStatus": 65, "lineDelayMs": 5, "repeat": 1,
// "linesAfter": ["..."]}: the log file's lines (relative to the scenario file) then "lines" are printed, "repeat"
// times, waiting lineDelayMs after each line; then the call exits with exitStatus. For -list and
// -showBuildSettings the lines lead the JSON, which is printed only when exitStatus is 0, and "linesAfter" follow
// it (xcodebuild's own log lines, such as a build session still waiting). "archive" falls back to "build" when
// absent.
// Without a scenario file a project gets one scheme and one app target named after it, and silent success.
struct Step {
  std::vector<std::string> lines;
  std::vector<std::string> linesAfter;  // -list and -showBuildSettings only: after the JSON
  int exitStatus = 0;
  int lineDelayMs = 0;
  int repeat = 1;
};

struct Target {
  std::string name;
  std::string type = "app";
  std::string bundleIdentifier;
  std::string extensionPoint;
  nlohmann::json buildSettings = nlohmann::json::object();
  nlohmann::json info = nlohmann::json::object();
  nlohmann::json app;  // what the app does once launched (AppConsole.h); null: nothing written
};

struct Scheme {
  std::string name;
  std::vector<std::string> targets;  // empty: every target of the scenario
};

struct Scenario {
  std::filesystem::path file;  // empty without a scenario file
  std::string name;
  std::vector<Scheme> schemes;  // in xcodebuild's listing order
  std::vector<std::string> configurations;
  std::optional<std::string> project;
  bool supportsIOS = true;
  bool supportsMac = false;
  bool macCatalyst = false;  // the Mac destinations are Mac Catalyst's
  bool versionsFromProjectFile = false;
  nlohmann::json buildSettings = nlohmann::json::object();
  std::vector<Target> targets;
  Step list, showBuildSettings, build, archive, clean, resolve;

  std::filesystem::path folder() const { return file.parent_path(); }
  const Scheme* scheme(const std::string& name) const;
  // What building `scheme` builds, in the scheme's order; every target for an unknown or empty name.
  std::vector<Target> targetsOf(const std::string& scheme) const;
};

// The scenario of the project at `containerPath` (an .xcodeproj, an .xcworkspace, or the workspace inside a
// project bundle), named `projectName` when it has no scenario file.
Scenario loadScenario(const Context& context, const std::filesystem::path& containerPath, const std::string& projectName);

// Prints the step's lines with its delay; false when a stop signal cut the replay short.
bool replay(const Step& step);

}  // namespace fakexcode
