#include "Output.h"
#include "SimulatorProcesses.h"
#include "ToolError.h"
#include "Tools.h"

#include <cstdlib>

namespace fakexcode {

// The launchctl that `simctl spawn` puts first on PATH inside a stand-in simulator ($SIMULATOR_UDID names it).
// It keeps the overrides of the simulator's system domain; a change takes effect at the next boot.
int runLaunchctl(const Context& context) {
  const char* udid = std::getenv("SIMULATOR_UDID");
  if (!udid || !*udid) throw ToolError("launchctl: not inside a stand-in simulator (SIMULATOR_UDID is not set)", kUsage);
  const auto& args = context.args;
  if (args.size() == 2 && args[0] == "print-disabled" && args[1] == "system") {
    std::string text = "disabled services = {\n";
    for (const auto& [label, disabled] : readOverrides(context, udid))
      text += "\t\"" + label + "\" => " + (disabled ? "disabled" : "enabled") + "\n";
    writeOut(text + "}\n");
    return 0;
  }
  if (args.size() == 2 && (args[0] == "disable" || args[0] == "enable") && args[1].starts_with("system/") &&
      args[1].size() > 7) {
    setOverride(context, udid, args[1].substr(7), args[0] == "disable");
    return 0;
  }
  writeErr("Unrecognized subcommand: " + (args.empty() ? std::string() : args[0]) + "\n");
  return kUsage;
}

}  // namespace fakexcode
