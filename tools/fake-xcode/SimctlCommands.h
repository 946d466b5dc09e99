#pragma once

#include "Context.h"

#include <string>
#include <vector>

namespace fakexcode {

// simctl's commands on one simulator, changing the world as the real tool changes the machine:
//   boot U                 Shutdown -> Booting -> Booted; fails on a simulator that is not shut down
//   bootstatus U [-b]      waits until U has booted, booting it first with -b; at once when already booted
//   shutdown U|all         -> Shutting Down -> Shutdown; its apps end; fails on a shut-down simulator
//   erase U|all            forgets the installed apps and launchctl overrides; only when shut down
//   delete U ...           removes the simulators (a user tidying up); their apps and processes end
//   install U APP          only when booted; the bundle identifier comes from APP/Info.plist
//   launch [--console|--console-pty] [--terminate-running-process] U BUNDLE
//                          "BUNDLE: PID"; with --console stays attached and prints the app's lines
//   terminate U BUNDLE     ends the app (and its console); fails when it is not running
//   spawn U COMMAND ...    runs COMMAND as if inside the booted simulator (SimctlSpawn.cpp)
// A simulator that becomes Booted starts its process tree, and one that shuts down ends it
// (SimulatorProcesses.h). Failures print simctl's own texts ("... in current state: Booted") with its exit
// statuses.
int runSimctlDeviceCommand(const Context& context, const std::vector<std::string>& args);

int simctlSpawn(const Context& context, const std::vector<std::string>& args);

}  // namespace fakexcode
