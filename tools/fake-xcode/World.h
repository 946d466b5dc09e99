#pragma once

#include "Context.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fakexcode {

// The stand-in's picture of the machine, kept in <root>/state/world.json so every call of one tool root sees
// the same simulators. Seeded with fresh UDIDs on first use, so two tool roots never share a simulator.
// Tool families extend it: add a field with a default and name it in its NLOHMANN line at the end, so files
// written before the field existed still load.
struct Runtime {
  std::string identifier;  // com.apple.CoreSimulator.SimRuntime.iOS-18-2
  std::string name;        // iOS 18.2
  std::string version;     // 18.2
  std::string buildversion;
  std::string platform;  // iOS, watchOS
  bool isAvailable = true;
};

// An app installed on a simulator or a physical device. A running app has a pid; consolePid is the process of
// the `launch --console` call showing its output, which ends when the app ends.
struct InstalledApp {
  std::string bundleIdentifier;
  std::string path;  // the .app the install call was given; its FakeApp.json scripts the app's console
  bool running = false;
  int pid = 0;
  int consolePid = 0;
  std::map<std::string, std::string> environment;  // what the last launch gave the app
};

// The console `consolePid` attached to `bundle` is gone; with the app `ended` too, the app is no longer running.
void detachConsole(std::vector<InstalledApp>& apps, const std::string& bundle, int consolePid, bool ended);

struct Device {
  std::string udid;  // upper-case UUID text
  std::string name;
  std::string deviceTypeIdentifier;
  std::string runtime;  // a runtime identifier; a runtime missing from `runtimes` makes the device unavailable
  std::string state = "Shutdown";
  bool isAvailable = true;
  std::string availabilityError;  // only for an unavailable device
  std::vector<InstalledApp> apps;
  // A lingering state (faults.json "linger"): what `simctl list` shows instead of `state` for the next
  // shownPolls listings; a negative count shows it for good.
  std::string shownState;
  int shownPolls = 0;
  int launchdPid = 0;  // root of the booted simulator's process tree (SimulatorProcesses.h)
  unsigned long long launchdStartTime = 0;
};

// A physical device as xctrace and devicectl see it. A disconnected one is listed among the offline devices.
struct PhysicalDevice {
  std::string identifier;  // 00008110-001A2B3C4D5E6F70
  std::string name;
  std::string osVersion;  // 18.2
  bool connected = true;
  std::vector<InstalledApp> apps;
  std::string platform = "iOS";  // tvOS for an Apple TV: listed by xctrace, no destination of an iOS scheme
};

// A long-running call of this tool root (a build, a hang), the only kind of process pkill and killall may
// signal. startTime (from /proc) tells a live entry from a reused pid.
struct RunningProcess {
  int pid = 0;
  unsigned long long startTime = 0;
  std::string name;  // what killall matches: xcodebuild for `xcrun xcodebuild ...`
  std::string commandLine;  // what pkill -f matches
};

// What one `open` call came to (the calls log keeps its arguments).
struct OpenedApp {
  std::string app;                     // the application bundle; empty for a file handed to its default app
  std::vector<std::string> documents;  // the files and URLs it was given
  std::vector<std::string> arguments;  // what followed --args
  std::string device;                  // the simulator a Simulator or Device Hub window was opened on
  int pid = 0;                         // a Mac app's process (MacApp.h)
  bool activated = false;              // that app already ran from the bundle: brought forward, not started
};

struct DeviceType {
  std::string name;
  std::string identifier;
  std::string productFamily;
};

struct World {
  std::vector<Runtime> runtimes;
  std::vector<Device> devices;
  std::vector<std::string> runningApps;  // executable names of apps `open` started (Simulator, Xcode) until killall
  std::vector<OpenedApp> opened;         // every successful `open`, in order
  std::vector<RunningProcess> processes;
  std::vector<PhysicalDevice> physicalDevices;

  static World seeded();
  // The world of this tool root, seeded on first use.
  static World load(const Context& context);
  // Changes the world under its lock and saves it atomically.
  static void update(const Context& context, const std::function<void(World&)>& change);

  const Runtime* runtime(std::string_view identifier) const;
  const Device* device(std::string_view udid) const;
  Device* device(std::string_view udid);
  PhysicalDevice* physicalDevice(std::string_view identifier);
  // An app `open` started (or xed brought up) runs under its executable name until killall quits it.
  void startApp(const std::string& executable);
};

// The device types the seeded simulators use, for the runtimes' supportedDeviceTypes.
const std::vector<DeviceType>& deviceTypes();

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Runtime, identifier, name, version, buildversion, platform, isAvailable)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(InstalledApp, bundleIdentifier, path, running, pid, consolePid,
                                                environment)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Device, udid, name, deviceTypeIdentifier, runtime, state, isAvailable,
                                                availabilityError, apps, shownState, shownPolls, launchdPid,
                                                launchdStartTime)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PhysicalDevice, identifier, name, osVersion, connected, apps, platform)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RunningProcess, pid, startTime, name, commandLine)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(OpenedApp, app, documents, arguments, device, pid, activated)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(World, runtimes, devices, runningApps, opened, processes,
                                                physicalDevices)

}  // namespace fakexcode
