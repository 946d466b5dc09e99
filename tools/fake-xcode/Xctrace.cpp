#include "Output.h"
#include "Tools.h"
#include "World.h"

namespace fakexcode {

// `xctrace list devices`: this Mac and the connected devices, the offline ones, then the simulators, in the
// real tool's sections and line shapes ("Name (version) (identifier)").
int runXctrace(const Context& context, const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "list" || args[1] != "devices") return unknownCommand(context);
  const World world = World::load(context);
  std::string text = "== Devices ==\nStand-in Mac (6C3219E6-1F2A-4B5C-8D9E-0F1A2B3C4D5E)\n";
  for (const auto& device : world.physicalDevices) {
    if (device.connected) text += device.name + " (" + device.osVersion + ") (" + device.identifier + ")\n";
  }
  text += "\n== Devices Offline ==\n";
  for (const auto& device : world.physicalDevices) {
    if (!device.connected) text += device.name + " (" + device.osVersion + ") (" + device.identifier + ")\n";
  }
  text += "\n== Simulators ==\n";
  for (const auto& device : world.devices) {
    const Runtime* runtime = world.runtime(device.runtime);
    if (!device.isAvailable || !runtime) continue;
    text += device.name + " Simulator (" + runtime->version + ") (" + device.udid + ")\n";
  }
  writeOut(text);
  return 0;
}

}  // namespace fakexcode
