#pragma once

#include "Context.h"
#include "World.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fakexcode {

// What a stand-in app does once launched, from <App>.app/FakeApp.json (every key optional):
//   {"lines": ["Hello", {"logged": "Loaded 3 items"}], "lineDelayMs": 10, "exitStatus": 0, "runsUntilStopped": false}
// The app prints its lines and then exits with exitStatus, or with "runsUntilStopped" goes on until it is
// terminated. Without the file it prints nothing and runs until terminated, as most apps do. A plain line is a
// print on its standard output; a "logged" one goes through the unified log (Logger, os_log, NSLog), which shows
// on the app's standard error only when OS_ACTIVITY_DT_MODE is in its environment, as with a real app.
struct AppLine {
  std::string text;
  bool logged = false;
};

struct AppScript {
  std::vector<AppLine> lines;
  int lineDelayMs = 0;
  int exitStatus = 0;
  bool runsUntilStopped = true;
};

// The launched app: its name and pid, which its logged lines show, and the environment its launch gave it.
struct AppProcess {
  std::string name;  // the bundle's name without ".app"
  int pid = 0;
  std::map<std::string, std::string> environment;
};

AppScript appScript(const std::filesystem::path& app);

// CFBundleIdentifier of APP/Info.plist; empty when the bundle has none.
std::string bundleIdentifierOf(const std::filesystem::path& app);

// A made-up process id for a launched app.
int fakeAppPid();

// Ends the console of a launched app (the app ended): SIGUSR1 to its `launch --console` call, only when that
// process is still the registered call of this tool root. Run inside World::update.
void endConsole(const World& world, const InstalledApp& app);

// The console side of a launch: the calling process prints `greeting` (the tool's own lines, through stdio) and
// shows the output of `app` as its script says. `attach` runs under the world's lock after this call was
// registered as a process; it records the launch (and may throw a ToolError). `detach` runs under the lock when
// the console ends, to record that the app stopped (ended is true) or that only the console went away (a stop
// signal). Returns the exit status: the script's when the app ends by itself, 0 when it was terminated.
int runConsole(const Context& context, const std::string& processName, const AppScript& script, const AppProcess& app,
               const std::function<void(World&)>& attach, const std::function<void(World&, bool ended)>& detach,
               const std::string& greeting);

}  // namespace fakexcode
