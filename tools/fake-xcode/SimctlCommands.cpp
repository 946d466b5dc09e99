#include "SimctlCommands.h"

#include "AppConsole.h"
#include "Output.h"
#include "Signals.h"
#include "SimulatorProcesses.h"
#include "StateFile.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <map>
#include <string_view>
#include <unistd.h>

extern char** environ;

namespace fakexcode {

namespace {

namespace fs = std::filesystem;

constexpr int kBootMs = 20;  // long enough for a concurrent listing to see "Booting"

// simctl's way of failing: the error on stderr, and the code's low byte as the exit status (405 -> 149).
[[noreturn]] void simError(int code, const std::string& message,
                           const std::string& domain = "com.apple.CoreSimulator.SimError") {
  throw ToolError("An error was encountered processing the command (domain=" + domain + ", code=" +
                      std::to_string(code) + "):\n" + message,
                  code & 0xFF);
}

[[noreturn]] void usage(const Context& context) { unknownCommand(context); throw ToolError("", kUsage); }

Device& existing(World& world, const std::string& udid) {
  Device* device = world.device(udid);
  if (!device) throw ToolError("Invalid device: " + udid, 148);
  return *device;
}

// The state every command sees: a lingering state (a shutdown still going on, a boot not yet done) holds for
// commands too, as it does on a real machine, so they answer "Unable to ... in current state: Shutting Down".
const std::string& stateOf(const Device& device) { return device.shownState.empty() ? device.state : device.shownState; }

// The simulator as a fault rule leaves it: a lingering state shown by the next listings.
void applyLinger(const Context& context, World& world, const std::string& udid) {
  if (!context.linger) return;
  if (Device* device = world.device(udid)) {
    device->shownState = context.linger->state;
    device->shownPolls = context.linger->polls;
  }
}

void endApps(World& world, Device& device) {
  for (auto& app : device.apps) {
    endConsole(world, app);
    app.running = false;
    app.pid = 0;
    app.consolePid = 0;
  }
}

// Booting for a moment, then booted. The boot goes on when the call is stopped, as CoreSimulator's does.
void bootDevice(const Context& context, const std::string& udid, bool mustBeShutDown) {
  bool booting = false;
  World::update(context, [&](World& world) {
    Device& device = existing(world, udid);
    const Runtime* runtime = world.runtime(device.runtime);
    if (!device.isAvailable || !runtime || !runtime->isAvailable)
      simError(403, "Unable to boot device because we cannot determine the runtime bundle.");
    // A simulator still shutting down refuses to boot, bootstatus -b included, as in
    // tests/fixtures/simctl/issue.simctl-boot.already-booted.stderr.txt with the state of fastlane-plugin-maestro#8.
    if (stateOf(device) == "Shutdown") {
      device.state = "Booting";
      booting = true;
    } else if (mustBeShutDown || stateOf(device) == "Shutting Down") {
      simError(405, "Unable to boot device in current state: " + stateOf(device));
    }
  });
  if (!booting) return;
  Signals::sleepFor(kBootMs);
  World::update(context, [&](World& world) {
    Device& device = existing(world, udid);
    startSimulatorProcesses(context, world, device);
    device.state = "Booted";
    applyLinger(context, world, udid);
  });
}

int boot(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 2) usage(context);
  bootDevice(context, args[1], true);
  return 0;
}

int bootstatus(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 2) usage(context);
  const std::string& udid = args[1];
  bool bootIt = false;
  for (size_t i = 2; i < args.size(); ++i) bootIt = bootIt || args[i] == "-b";
  const World world = World::load(context);
  const Device* device = world.device(udid);
  if (!device) throw ToolError("Invalid device: " + udid, 148);
  writeOut("Monitoring boot status for " + device->name + " (" + udid + ").\n");
  if (stateOf(*device) == "Booted") {
    writeOut("Device already booted, nothing to do.\n");
    World::update(context, [&](World& w) { applyLinger(context, w, udid); });
    return 0;
  }
  if (bootIt) bootDevice(context, udid, false);
  // Someone else's boot, or none at all without -b: wait, as the real command does.
  while (true) {
    const World now = World::load(context);
    const Device* waited = now.device(udid);
    if (!waited) throw ToolError("Invalid device: " + udid, 148);  // deleted while we waited
    if (waited->state == "Booted") break;
    if (!Signals::sleepFor(kBootMs)) return 1;
  }
  writeOut("Device booted.\n");
  return 0;
}

// The simulators a command names: one UDID, or every one for "all".
std::vector<Device*> named(World& world, const std::string& which) {
  std::vector<Device*> devices;
  if (which == "all") {
    for (auto& device : world.devices) devices.push_back(&device);
  } else {
    devices.push_back(&existing(world, which));
  }
  return devices;
}

int shutdown(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 2) usage(context);
  const std::string& which = args[1];
  std::vector<std::string> stopping;
  World::update(context, [&](World& world) {
    for (Device* device : named(world, which)) {
      // issue.simctl-shutdown.already-shutdown.stderr.txt; "Shutting Down" as in maestro#8's lookup text.
      if (stateOf(*device) == "Shutdown" || stateOf(*device) == "Shutting Down") {
        if (which == "all") continue;
        simError(405, "Unable to shutdown device in current state: " + stateOf(*device));
      }
      device->state = "Shutting Down";
      endApps(world, *device);
      stopSimulatorProcesses(*device);
      stopping.push_back(device->udid);
    }
  });
  World::update(context, [&](World& world) {
    for (const auto& udid : stopping) {
      existing(world, udid).state = "Shutdown";
      applyLinger(context, world, udid);
    }
  });
  return 0;
}

int erase(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 2) usage(context);
  World::update(context, [&](World& world) {
    auto devices = named(world, args[1]);
    for (Device* device : devices) {
      if (stateOf(*device) != "Shutdown")
        simError(405, "Unable to erase contents and settings in current state: " + stateOf(*device));
    }
    for (Device* device : devices) {
      stopSimulatorProcesses(*device);  // none while shut down; a stale record goes
      device->apps.clear();
      forgetOverrides(context, device->udid);
      applyLinger(context, world, device->udid);
    }
  });
  return 0;
}

// What a user's `simctl delete U` leaves: the simulator gone from every listing, silently, as the real command
// does; an unknown UDID gets the same "Invalid device" answer as every other command here.
int remove(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 2) usage(context);
  World::update(context, [&](World& world) {
    for (size_t i = 1; i < args.size(); ++i) {
      Device& device = existing(world, args[i]);
      endApps(world, device);
      stopSimulatorProcesses(device);
      forgetOverrides(context, device.udid);
      const std::string udid = device.udid;
      std::erase_if(world.devices, [&](const Device& d) { return d.udid == udid; });
    }
  });
  return 0;
}

Device& booted(World& world, const std::string& udid) {
  Device& device = existing(world, udid);
  // issue.simctl-install-launch.device-shutdown.stderr.txt, with code 405 and "Shutting Down" as in maestro#8.
  if (stateOf(device) != "Booted") simError(405, "Unable to lookup in current state: " + stateOf(device));
  return device;
}

int install(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 3) usage(context);
  const std::string& udid = args[1];
  fs::path app = args[2];
  if (app.is_relative()) app = context.cwd / app;
  World::update(context, [&](World& world) {
    Device& device = booted(world, udid);
    std::error_code error;
    if (!fs::is_directory(app, error)) {
      simError(2,
               "Failed to install the requested application\n"
               "An application bundle was not found at the provided path.\n"
               "Provide a valid path to the desired application bundle.",
               "NSPOSIXErrorDomain");
    }
    const std::string identifier = bundleIdentifierOf(app);
    if (identifier.empty()) {
      simError(22,
               "Failed to install the requested application\n"
               "The application's Info.plist does not contain CFBundleIdentifier.",
               "NSPOSIXErrorDomain");
    }
    std::erase_if(device.apps, [&](InstalledApp& installed) {
      if (installed.bundleIdentifier != identifier) return false;
      endConsole(world, installed);  // reinstalling ends the running app
      return true;
    });
    device.apps.push_back({identifier, app.string()});
  });
  return 0;
}

InstalledApp& installed(Device& device, const std::string& bundleIdentifier) {
  for (auto& app : device.apps) {
    if (app.bundleIdentifier == bundleIdentifier) return app;
  }
  simError(4,
           "The request to open \"" + bundleIdentifier + "\" failed.\n"
           "Underlying error (domain=FBSOpenApplicationErrorDomain, code=4):\n"
           "\tThe operation couldn\u2019t be completed. Application info provider (FBSApplicationLibrary) returned nil "
           "for \"" + bundleIdentifier + "\"",
           "FBSOpenApplicationServiceErrorDomain");
}

// simctl hands the app every variable of its own environment that starts with SIMCTL_CHILD_, without the prefix.
std::map<std::string, std::string> childEnvironment() {
  constexpr std::string_view prefix = "SIMCTL_CHILD_";
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text = *entry;
    const auto equals = text.find('=');
    if (!text.starts_with(prefix) || equals == std::string_view::npos) continue;
    environment[std::string(text.substr(prefix.size(), equals - prefix.size()))] = std::string(text.substr(equals + 1));
  }
  return environment;
}

int launch(const Context& context, const std::vector<std::string>& args) {
  bool console = false, terminateRunning = false;
  std::vector<std::string> operands;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--console" || args[i] == "--console-pty") console = true;
    else if (args[i] == "--terminate-running-process") terminateRunning = true;
    else if (args[i].starts_with("-") && operands.empty()) usage(context);
    else operands.push_back(args[i]);
  }
  if (operands.size() < 2) usage(context);
  const std::string udid = operands[0], bundle = operands[1];
  const int pid = fakeAppPid();
  const auto environment = childEnvironment();
  std::string appPath;

  // Records the launch; with a console, `consolePid` is this call.
  auto start = [&](World& world, int consolePid) {
    Device& device = booted(world, udid);
    InstalledApp& app = installed(device, bundle);
    if (app.running && terminateRunning) endConsole(world, app);
    app.running = true;
    app.pid = pid;
    app.consolePid = consolePid;
    app.environment = environment;
    appPath = app.path;
  };
  if (!console) {
    World::update(context, [&](World& world) { start(world, 0); });
    writeOut(bundle + ": " + std::to_string(pid) + "\n");
    return 0;
  }
  // The script is read before attaching, from the app as installed.
  World::update(context, [&](World& world) { appPath = installed(booted(world, udid), bundle).path; });
  const AppScript script = appScript(appPath);
  const AppProcess app{fs::path(appPath).stem().string(), pid, environment};
  return runConsole(
      context, "simctl", script, app, [&](World& world) { start(world, ::getpid()); },
      [&](World& world, bool ended) {
        Device* device = world.device(udid);
        if (device) detachConsole(device->apps, bundle, ::getpid(), ended);
      },
      bundle + ": " + std::to_string(pid) + "\n");
}

int terminate(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 3) usage(context);
  World::update(context, [&](World& world) {
    Device& device = booted(world, args[1]);
    for (auto& app : device.apps) {
      if (app.bundleIdentifier != args[2] || !app.running) continue;
      endConsole(world, app);
      app.running = false;
      app.pid = 0;
      app.consolePid = 0;
      return;
    }
    simError(3, "The operation couldn\u2019t be completed. found nothing to terminate", "NSPOSIXErrorDomain");
  });
  return 0;
}

}  // namespace

int runSimctlDeviceCommand(const Context& context, const std::vector<std::string>& args) {
  const std::string command = args.empty() ? "" : args[0];
  if (command == "boot") return boot(context, args);
  if (command == "bootstatus") return bootstatus(context, args);
  if (command == "shutdown") return shutdown(context, args);
  if (command == "erase") return erase(context, args);
  if (command == "delete") return remove(context, args);
  if (command == "install") return install(context, args);
  if (command == "launch") return launch(context, args);
  if (command == "terminate") return terminate(context, args);
  if (command == "spawn") return simctlSpawn(context, args);
  return unknownCommand(context);
}

}  // namespace fakexcode
