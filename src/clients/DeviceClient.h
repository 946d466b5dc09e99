#pragma once

#include "clients/ConsoleStream.h"
#include "clients/DeviceError.h"
#include "clients/ToolPaths.h"
#include "models/Device.h"
#include "runtime/Result.h"

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvale {

// Lists physical devices with xctrace and installs and launches apps on them with devicectl.
struct DeviceClient {
  using Text = const std::string&;

  // Whatever the devices section yields, whatever xctrace's status; fails when xcrun can't start, or when it ends
  // non-zero without a devices section.
  std::function<Result<std::vector<Device>, DeviceError>(std::stop_token)> list;
  std::function<Result<std::monostate, DeviceError>(Text deviceID, Text appPath, std::stop_token)> install;
  // Starts at once: one output event per console line, then finished, or failedToStart. The app gets
  // consoleAppEnvironment(). Dropping or cancelling the stream terminates devicectl.
  std::function<ConsoleStream(Text deviceID, Text bundleIdentifier)> launchStreaming;

  static DeviceClient live(ToolPaths tools);
  // Every operation fails the running test unless the test replaces it.
  static DeviceClient test();
};

// Whether `line` is devicectl's "Launched application with <bundle id> bundle identifier.", printed once the app
// runs. Until then the console belongs to devicectl, and a non-zero exit means it refused to launch the app.
bool isDevicectlLaunchLine(std::string_view line, std::string_view bundleIdentifier);

}  // namespace corvale
