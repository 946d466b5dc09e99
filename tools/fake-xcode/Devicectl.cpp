#include "AppConsole.h"
#include "Output.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <map>
#include <unistd.h>

namespace fakexcode {

namespace {

namespace fs = std::filesystem;

const char* const kSeparator = "--------------------------------------------------------------------------------";

// devicectl's human-readable failure: ERROR lines on stderr, exit status 1.
[[noreturn]] void deviceError(const std::string& lines) { throw ToolError(lines, 1); }

PhysicalDevice& connected(World& world, const std::string& identifier) {
  PhysicalDevice* device = world.physicalDevice(identifier);
  if (!device || !device->connected) {
    deviceError("ERROR: The specified device was not found. (com.apple.dt.CoreDeviceError error 1000.)\n"
                "         DeviceIdentifier = " + identifier);
  }
  return *device;
}

// `--device D` anywhere among the options; the other words in order.
struct Arguments {
  std::string device;
  bool console = false;
  std::map<std::string, std::string> environment;  // --environment-variables, a JSON object of strings
  std::vector<std::string> operands;
};

std::map<std::string, std::string> environmentVariables(const std::string& text) {
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  std::map<std::string, std::string> variables;
  if (json.is_object()) {
    for (const auto& [name, value] : json.items()) {
      if (!value.is_string()) break;
      variables[name] = value.get<std::string>();
    }
    if (variables.size() == json.size()) return variables;
  }
  throw ToolError("fake-xcode: --environment-variables takes a JSON object of strings: " + text, kUsage);
}

Arguments parse(const Context& context, const std::vector<std::string>& args, size_t from) {
  Arguments parsed;
  for (size_t i = from; i < args.size(); ++i) {
    if ((args[i] == "--device" || args[i] == "-d") && i + 1 < args.size()) parsed.device = args[++i];
    else if (args[i] == "--console") parsed.console = true;
    else if (args[i] == "--environment-variables" && i + 1 < args.size())
      parsed.environment = environmentVariables(args[++i]);
    else if (args[i].starts_with("-")) unknownCommand(context);
    else parsed.operands.push_back(args[i]);
  }
  if (parsed.device.empty() || parsed.operands.size() != 1) unknownCommand(context);
  return parsed;
}

int install(const Context& context, const Arguments& arguments) {
  fs::path app = arguments.operands[0];
  if (app.is_relative()) app = context.cwd / app;
  std::string identifier;
  World::update(context, [&](World& world) {
    PhysicalDevice& device = connected(world, arguments.device);
    std::error_code error;
    identifier = fs::is_directory(app, error) ? bundleIdentifierOf(app) : std::string();
    if (identifier.empty()) {
      deviceError("ERROR: Could not obtain access to one or more requested file system resources because CoreDevice "
                  "was unable to create bookmark data. (com.apple.dt.CoreDeviceError error 1005.)\n"
                  "         NSURL = file://" + app.string() + "\n" + kSeparator + "\n" +
                  "ERROR: The file couldn\u2019t be opened because it doesn\u2019t exist. (NSCocoaErrorDomain error 260.)");
    }
    std::erase_if(device.apps, [&](const InstalledApp& installed) {
      if (installed.bundleIdentifier != identifier) return false;
      endConsole(world, installed);
      return true;
    });
    device.apps.push_back({identifier, app.string()});
  });
  writeOut("App installed:\n\u2022 bundleID: " + identifier + "\n\u2022 installationURL: file:///private/var/containers/Bundle/Application/" +
           arguments.device + "/" + app.filename().string() + "/\n");
  return 0;
}

InstalledApp& installed(PhysicalDevice& device, const std::string& bundleIdentifier) {
  for (auto& app : device.apps) {
    if (app.bundleIdentifier == bundleIdentifier) return app;
  }
  deviceError("ERROR: The application failed to launch. (com.apple.dt.CoreDeviceError error 10002.)\n"
              "         BundleIdentifier = " + bundleIdentifier + "\n" + kSeparator + "\n" +
              "ERROR: The requested application " + bundleIdentifier + " is not installed. (FBSOpenApplicationErrorDomain error 4.)");
}

int launch(const Context& context, const Arguments& arguments) {
  const std::string bundle = arguments.operands[0];
  const int pid = fakeAppPid();
  std::string appPath;
  World::update(context, [&](World& world) { appPath = installed(connected(world, arguments.device), bundle).path; });
  const std::string greeting = "Launched application with " + bundle + " bundle identifier.\n";
  auto start = [&](World& world, int consolePid) {
    InstalledApp& app = installed(connected(world, arguments.device), bundle);
    endConsole(world, app);  // devicectl ends a running instance first
    app.running = true;
    app.pid = pid;
    app.consolePid = consolePid;
    app.environment = arguments.environment;
  };
  if (!arguments.console) {
    World::update(context, [&](World& world) { start(world, 0); });
    writeOut(greeting);
    return 0;
  }
  const AppProcess app{fs::path(appPath).stem().string(), pid, arguments.environment};
  return runConsole(
      context, "devicectl", appScript(appPath), app, [&](World& world) { start(world, ::getpid()); },
      [&](World& world, bool ended) {
        PhysicalDevice* device = world.physicalDevice(arguments.device);
        if (device) detachConsole(device->apps, bundle, ::getpid(), ended);
      },
      greeting + "Waiting for the application to terminate\u2026\n");
}

}  // namespace

// devicectl's device commands:
//   device install app --device D APP                   installs APP (its Info.plist names the bundle)
//   device process launch [--console] [--environment-variables JSON] --device D BUNDLE
//                                                       launches, the JSON object's variables in the app's environment;
//                                                       with --console prints the app's lines until it ends
// Failures print devicectl's ERROR lines on stderr and exit 1.
int runDevicectl(const Context& context, const std::vector<std::string>& args) {
  if (args.size() >= 3 && args[0] == "device" && args[1] == "install" && args[2] == "app")
    return install(context, parse(context, args, 3));
  if (args.size() >= 3 && args[0] == "device" && args[1] == "process" && args[2] == "launch")
    return launch(context, parse(context, args, 3));
  return unknownCommand(context);
}

}  // namespace fakexcode
