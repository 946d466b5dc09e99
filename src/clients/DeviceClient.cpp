#include "clients/DeviceClient.h"

#include "clients/Shell.h"
#include "runtime/IssueReporting.h"

#include <nlohmann/json.hpp>

namespace corvale {

bool isDevicectlLaunchLine(std::string_view line, std::string_view bundleIdentifier) {
  std::string launched = "Launched application with " + std::string(bundleIdentifier) + " bundle identifier.";
  return line.find(launched) != std::string_view::npos;
}

DeviceClient DeviceClient::live(ToolPaths tools) {
  DeviceClient client;
  client.list = [tools](std::stop_token token) -> Result<std::vector<Device>, DeviceError> {
    auto result = Shell::capture(tools.xcrun(), {"xctrace", "list", "devices"}, std::nullopt, std::move(token));
    if (!result) return Failure{DeviceError::launchFailed(result.error().message)};
    // xctrace's status says nothing of its list, but a non-zero exit without one is no listing at all: xcrun that
    // finds no xctrace (exit 72), or xctrace's own error. Read as an empty list it would refuse a plugged-in phone.
    if (result->exitCode != 0 && !Device::hasDevicesSection(result->output))
      return Failure{DeviceError::listFailed(result->output)};
    return Device::parseList(result->output);
  };
  client.install = [tools](Text deviceID, Text appPath, std::stop_token token) -> Result<std::monostate, DeviceError> {
    auto result = Shell::capture(tools.xcrun(), {"devicectl", "device", "install", "app", "--device", deviceID, appPath},
                                 std::nullopt, std::move(token));
    if (!result) return Failure{DeviceError::launchFailed(result.error().message)};
    if (result->exitCode != 0) return Failure{DeviceError::commandFailed(result->output)};
    return std::monostate{};
  };
  client.launchStreaming = [tools](Text deviceID, Text bundleIdentifier) {
    nlohmann::json forTheApp = nlohmann::json::object();
    for (const auto& [name, value] : consoleAppEnvironment()) forTheApp[name] = value;
    return Shell::streamConsole(tools.xcrun(), {"devicectl", "device", "process", "launch", "--console",
                                                "--environment-variables", forTheApp.dump(), "--device", deviceID,
                                                bundleIdentifier});
  };
  return client;
}

DeviceClient DeviceClient::test() {
  return DeviceClient{
      .list = unimplemented(&DeviceClient::list, "deviceClient.list"),
      .install = unimplemented(&DeviceClient::install, "deviceClient.install"),
      .launchStreaming = unimplemented(&DeviceClient::launchStreaming, "deviceClient.launchStreaming"),
  };
}

}  // namespace corvale
