#include "Output.h"
#include "SimulatorProcesses.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

namespace fakexcode {

namespace {

Device& deviceOrFail(World& world, const std::string& udid) {
  for (auto& device : world.devices)
    if (device.udid == udid) return device;
  throw ToolError("Invalid device: " + udid, 148);
}

}  // namespace

// `simctl bootstatus UDID -b`: boots a simulator that is not booted (starting its process tree) and returns once
// it has finished booting.
int simctlBootstatus(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 2) throw ToolError("usage: simctl bootstatus <device> [-bcd]", kUsage);
  std::string text;
  World::update(context, [&](World& world) {
    Device& device = deviceOrFail(world, args[1]);
    text = "Monitoring boot status for " + device.name + " (" + device.udid + ").\n";
    if (device.state == "Booted") {
      text += "Device already booted, nothing to do.\n";
      return;
    }
    if (!device.isAvailable) throw ToolError("Unable to boot device because its runtime is unavailable.", 149);
    startSimulatorProcesses(context, world, device);
    device.state = "Booted";
    text += "Device booted.\n";
  });
  writeOut(text);
  return 0;
}

// `simctl shutdown UDID`: ends the simulator's own processes and marks it shut down (or leaves it in the state a
// linger fault names).
int simctlShutdown(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 2) throw ToolError("usage: simctl shutdown <device>", kUsage);
  World::update(context, [&](World& world) {
    Device& device = deviceOrFail(world, args[1]);
    if (device.state == "Shutdown") {
      throw ToolError("An error was encountered processing the command (domain=com.apple.CoreSimulator.SimError, "
                      "code=405):\nUnable to shutdown device in current state: Shutdown",
                      149);
    }
    stopSimulatorProcesses(device);
    device.state = context.linger.empty() ? "Shutdown" : context.linger;
  });
  return 0;
}

}  // namespace fakexcode
