#pragma once

#include "Context.h"
#include "World.h"

#include <map>
#include <string>
#include <vector>

namespace fakexcode {

// A booted stand-in simulator is a real process tree, so pgrep and a footprint walk measure something real:
// a root whose command line holds "/<UDID>/data/var/run/launchd_bootstrap" (as launchd_sim's does), detached
// from whoever booted it, and one child per service that is on, each holding some memory. Switching services
// off and rebooting therefore lowers the process count and the memory.

// The launchd labels a stand-in simulator runs: a few core services and every catalogue service.
const std::vector<std::string>& simulatorServices();

// launchctl overrides of the simulator's system domain: label -> disabled. Changed under the file's lock.
std::map<std::string, bool> readOverrides(const Context& context, const std::string& udid);
void setOverride(const Context& context, const std::string& udid, const std::string& label, bool disabled);
void forgetOverrides(const Context& context, const std::string& udid);

// Starts the tree of a simulator that is being booted and records its root in `device`; returns once every
// service is running. Runtimes older than iOS 18 forget the overrides here, as they do across a reboot.
void startSimulatorProcesses(const Context& context, const World& world, Device& device);
// Ends this simulator's tree only: the recorded root is signalled after its start time and command line prove
// it is still that simulator's launchd. Returns once it is gone.
void stopSimulatorProcesses(Device& device);
// SIGKILLs the trees of every simulator of the world, recorded or not (a test tidying up after itself).
void reapSimulatorProcesses(World& world);

// The root process itself (`launchd_sim <bootstrap path>`), started by startSimulatorProcesses.
int runLaunchdSim(int argc, char** argv);

}  // namespace fakexcode
