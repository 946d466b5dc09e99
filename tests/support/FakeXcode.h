#pragma once

#include "clients/ToolPaths.h"
#include "support/Paths.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// A private stand-in toolchain for one test: a fresh tool root in a unique temp folder (links to fake-xcode
// under usr/bin/xcrun, xcode-select, open, pkill, killall, pgrep, defaults and usr/libexec/PlistBuddy), its state
// folder, and a temp home under which the stand-in writes DerivedData and archives. Nothing is shared with other tests;
// everything is removed on destruction. Point clients at it with toolPaths() and paths().
//
// State files (in stateFolder()):
//   config.json   {"home": "...", "developerDir": "...", "xcodeLayout": 27, "xcodeVersion": "16.4",
//                  "xcodeBuild": "16F6", "scenario": "errors"}; written by this helper, every key optional.
//   world.json    simulators (fresh UDIDs, seeded on first use), runtimes, the apps `open` started ("runningApps")
//                 and what each `open` opened ("opened": app, documents, arguments, the simulator a window shows),
//                 and this root's running builds; read it with world() / simulators().
//   calls.jsonl   one line per call: {"tool":"xcrun","args":["xcodebuild","-version"],"cwd":"/..."}; see calls().
//   faults.json   fault switches, a JSON array of rules; the first rule whose tool and leading args match a
//                 call replaces its answer: {"tool","args","output":[lines],"exitStatus":1,"hang":false}.
//                 Output goes to stdout when exitStatus is 0, else stderr; "hang" prints the output and then
//                 runs until signalled. Set them with fail(), answer() and hang(); failTimes() and slow() add
//                 the "times" and "slowMs" keys; linger() adds {"linger": {"state": "Shutting Down", "polls": 2}}
//                 to a simctl command instead; logAround() adds "stderrBefore" and "stderrAfter" lines around the
//                 normal answer (tools/fake-xcode/Faults.h).
//   launchd-overrides-<UDID>.json   launchctl overrides of a simulator's system domain.
//   defaults.json {"com.apple.dt.Xcode": {"IDECustomDerivedDataLocation": "/abs/DD"}}: what `defaults read` answers
//                 and `defaults write` and `defaults delete` change (tools/fake-xcode/Defaults.h); xcodebuild puts
//                 its build data where Xcode's setting says.
// A booted simulator is a real process tree (a detached root whose command line holds
// "/<UDID>/data/var/run/launchd_bootstrap", one child per service that is on), started when simctl boots it and
// ended when simctl shuts it down; `simctl spawn UDID ...` runs a host command with the stand-in launchctl first
// on PATH. The destructor kills whatever trees are still up.
// Projects: tests/fixtures/projects/<Name> holds sample projects, each with a fake-xcode.json scenario file
// (see tools/fake-xcode/Scenario.h) that says what xcodebuild answers for it.
class FakeXcode {
 public:
  struct Call {
    std::string tool;  // xcrun, xcode-select, open, PlistBuddy, pkill, killall, pgrep, defaults
    std::vector<std::string> args;
    std::string cwd;
    bool operator==(const Call&) const = default;
  };

  struct Simulator {
    std::string udid;
    std::string name;
    std::string runtime;  // com.apple.CoreSimulator.SimRuntime.iOS-18-2
    std::string state;    // Shutdown, Booted, ...
    bool isAvailable = true;
    bool operator==(const Simulator&) const = default;
  };

  // For tests of the stand-in itself; clients run tools through Shell.
  struct Run {
    int exitStatus = 0;  // the exit status, or 128 + the signal that ended the tool
    std::string output;  // stdout and stderr together
  };

  FakeXcode();
  ~FakeXcode();
  FakeXcode(const FakeXcode&) = delete;
  FakeXcode& operator=(const FakeXcode&) = delete;

  const std::filesystem::path& root() const { return m_root; }  // what CORVALE_TOOL_ROOT would be
  const std::filesystem::path& home() const { return m_home; }
  std::filesystem::path stateFolder() const { return m_root / "state"; }
  ToolPaths toolPaths() const { return ToolPaths::withRoot(m_root.string()); }
  Paths paths() const { return Paths::forHome(m_home); }

  // Every call so far, in order; or only those of one tool (and leading arguments).
  std::vector<Call> calls() const;
  std::vector<Call> calls(std::string_view tool, const std::vector<std::string>& leadingArgs = {}) const;
  void clearCalls();

  // Chooses the scenario every project answers with ("clean", "errors", "long", ... as its fake-xcode.json
  // names them); an empty name returns to each project's own default.
  void setScenario(const std::string& name);
  // Sets one key of config.json (developerDir, xcodeVersion, xcodeBuild, ...).
  void setConfig(const std::string& key, const nlohmann::json& value);
  // Points xcode-select at an Xcode in this test's folder, named `appName` and laid out as that major version
  // ships (26: Contents/Developer/Applications/Simulator.app; 27: Contents/Applications/DeviceHub.app). Without
  // it the developer folder is /Applications/Xcode.app/..., which the stand-in never creates: `open` finds no
  // Xcode and no Simulator. Returns the .app.
  std::filesystem::path useXcode(int major, const std::string& appName = "Xcode.app");
  // Installs another Xcode in this test's folder, laid out the same way, that xcode-select does not name.
  // LaunchServices knows its apps too, and gives it the URLs that both claim (devices://). Returns the .app.
  std::filesystem::path installOtherXcode(int major, const std::string& appName);

  // From now until clearFaults(), calls of `tool` whose arguments start with `leadingArgs` print `output` and
  // exit with `exitStatus` instead of answering; answer() is the same with exit 0 (output on stdout), hang()
  // prints and then runs until signalled. The earliest matching rule wins.
  void fail(const std::string& tool, const std::vector<std::string>& leadingArgs, const std::vector<std::string>& output,
            int exitStatus = 1);
  void answer(const std::string& tool, const std::vector<std::string>& leadingArgs, const std::vector<std::string>& output);
  void hang(const std::string& tool, const std::vector<std::string>& leadingArgs, const std::vector<std::string>& output = {});
  // Like fail(), for the next `times` matching calls only.
  void failTimes(const std::string& tool, const std::vector<std::string>& leadingArgs, int times, int exitStatus = 1,
                 const std::vector<std::string>& output = {});
  // Matching calls wait this long, then answer as usual.
  void slow(const std::string& tool, const std::vector<std::string>& leadingArgs, int milliseconds);
  // Calls of `tool` with these leading arguments do their normal work on the simulator they name, after which
  // the next `polls` simctl listings show that simulator in `state` ("Shutting Down"); -1 shows it for good.
  void linger(const std::string& tool, const std::vector<std::string>& leadingArgs, const std::string& state,
              int polls = 1);
  // Calls of `tool` with these leading arguments write `before` to stderr, answer as usual, then write `after`:
  // the log lines a real tool prints around its answer.
  void logAround(const std::string& tool, const std::vector<std::string>& leadingArgs,
                 const std::vector<std::string>& before, const std::vector<std::string>& after = {});
  void clearFaults();

  // The stand-in's world (seeded on first use) and its simulators in seed order: iOS 26.0, 18.5, 18.5, ...
  nlohmann::json world() const;
  std::vector<Simulator> simulators() const;
  // The first simulator with this name (and runtime identifier suffix such as "iOS-18-2" when given).
  Simulator simulator(std::string_view name, std::string_view runtimeSuffix = {}) const;

  // A sample project folder under tests/fixtures/projects (read-only: the stand-in never writes into it).
  static std::filesystem::path fixtureProject(std::string_view name);
  // A writable copy of a sample project folder under this test's temp folder.
  std::filesystem::path copyProject(std::string_view name) const;
  // Gives a project bundle what Xcode leaves in it once it has opened the project: project.xcworkspace, here with
  // shared package pins (swift-case-paths and swift-collections).
  static void addInnerWorkspace(const std::filesystem::path& projectBundle);

  // A built Mac app, <folder>/<name>.app in the Mac's Contents/ layout, whose Info.plist names `executable`.
  static std::filesystem::path writeMacApp(const std::filesystem::path& folder, const std::string& name,
                                           const std::string& executable);
  // Runs `executable` as a process of one of this root's Mac apps, its command line the path as given: what an app
  // starts of its own, such as a helper. Its pid, or 0 when it did not come up.
  int startMacProcess(const std::filesystem::path& executable) const;
  // The processes the root's pgrep -f lists for this pattern (an extended regular expression), in its order.
  std::vector<int> pids(const std::string& pattern) const;

  // Runs one of the root's tools directly ("xcrun", "PlistBuddy", ...) and waits for it.
  Run run(const std::string& tool, const std::vector<std::string>& args) const;
  // The absolute path of one of the root's tools.
  std::filesystem::path tool(const std::string& name) const;

 private:
  void addFault(const nlohmann::json& rule);
  void updateConfig(const std::function<void(nlohmann::json&)>& change);

  std::filesystem::path m_folder;
  std::filesystem::path m_root;
  std::filesystem::path m_home;
};

}  // namespace corvale
