#include "CallLog.h"
#include "Context.h"
#include "Faults.h"
#include "HelperMode.h"
#include "MacApp.h"
#include "Output.h"
#include "Processes.h"
#include "Signals.h"
#include "SimulatorProcesses.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fakexcode {

namespace {

int dispatch(const Context& context) {
  if (context.tool == "xcrun") return runXcrun(context);
  if (context.tool == "xcode-select") return runXcodeSelect(context);
  if (context.tool == "open") return runOpen(context);
  if (context.tool == "PlistBuddy") return runPlistBuddy(context);
  if (context.tool == "pkill") return runPkill(context);
  if (context.tool == "killall") return runKillall(context);
  if (context.tool == "pgrep") return runPgrep(context);
  if (context.tool == "launchctl") return runLaunchctl(context);
  if (context.tool == "defaults") return runDefaults(context);
  return unknownCommand(context);
}

// `fake-xcode <command> ...` under its own name: helpers for tests, never recorded in the calls log.
//   helper ...     the process runner's test helper (HelperMode.h)
//   world ROOT     prints the tool root's world.json, seeding it first when needed
//   reap ROOT      SIGKILLs every process still registered in the tool root and every booted simulator's process
//                  tree (a test tidying up after itself)
//   start-mac-app ROOT EXECUTABLE
//                  runs EXECUTABLE, as given, as a Mac app's process (MacApp.h) and prints its pid: what an app
//                  starts of its own, such as a helper beside its executable
int runOwnCommand(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "helper") return runHelper(argc - 2, argv + 2);
  if (command == "start-mac-app" && argc == 4) {
    const int pid = startMacApp(Context::forRoot(argv[2]), argv[3], {});
    if (pid == 0) return kBadState;
    writeOut(std::to_string(pid) + "\n");
    return 0;
  }
  if ((command == "world" || command == "reap") && argc == 3) {
    const Context context = Context::forRoot(argv[2]);
    if (command == "world") {
      writeOut(nlohmann::json(World::load(context)).dump(2) + "\n");
    } else {
      World::update(context, [](World& world) {
        for (const auto& process : world.processes) {
          if (isLive(process)) ::kill(process.pid, SIGKILL);
        }
        world.processes.clear();
        reapSimulatorProcesses(world);
      });
    }
    return 0;
  }
  writeErr("usage: fake-xcode helper ... | fake-xcode world ROOT | fake-xcode reap ROOT | "
           "fake-xcode start-mac-app ROOT EXECUTABLE\n");
  return kUsage;
}

}  // namespace

}  // namespace fakexcode

// One program, linked into a tool root under the names of Xcode's tools; it answers according to its name.
int main(int argc, char** argv) {
  using namespace fakexcode;
  std::string_view name = argv[0];
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  try {
    if (name == "fake-xcode") return runOwnCommand(argc, argv);
    if (name == "launchd_sim") return runLaunchdSim(argc, argv);  // a booted stand-in simulator's root
    if (const char* root = std::getenv(kMacAppVariable)) return runMacApp(root, argv[0]);  // a Mac app `open` started
    Signals::install();
    int status;
    {
      Context context = Context::make(argv[0], std::vector<std::string>(argv + 1, argv + argc));
      recordCall(context);
      auto fault = matchingFault(context);
      if (fault) writeErr(joinedLines(fault->stderrBefore));
      if (fault && !fault->passThrough) {
        status = applyFault(context, *fault);
      } else if (fault && !Signals::sleepFor(fault->slowMs)) {
        status = 128 + SIGTERM;  // stopped while slow: die of the signal below without answering
      } else {
        if (fault) context.linger = fault->linger;
        status = dispatch(context);
      }
      if (fault && !Signals::stopRequested()) writeErr(joinedLines(fault->stderrAfter));
    }
    if (Signals::stopRequested()) Signals::dieOfStopSignal();
    return status;
  } catch (const ToolError& error) {
    writeErr(std::string(error.what()) + "\n");
    if (Signals::stopRequested()) Signals::dieOfStopSignal();
    return error.status;
  } catch (const std::exception& error) {
    writeErr(std::string("fake-xcode: ") + error.what() + "\n");
    return kBadState;
  }
}
