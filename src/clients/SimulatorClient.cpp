#include "clients/SimulatorClient.h"

#include "clients/Shell.h"
#include "clients/XcodeInUse.h"
#include "models/SimctlParser.h"
#include "runtime/IssueReporting.h"

#include <algorithm>
#include <filesystem>

namespace corvale {

namespace {

// How an operation reads simctl's exit status.
enum class OnNonZero { fail, succeed };

Result<Shell::CommandResult, SimulatorError> simctl(const ToolPaths& tools, std::vector<std::string> arguments,
                                                    std::stop_token token) {
  arguments.insert(arguments.begin(), "simctl");
  auto result = Shell::capture(tools.xcrun(), arguments, std::nullopt, std::move(token));
  if (!result) return Failure{SimulatorError::launchFailed(result.error().message)};
  return std::move(result).value();
}

SimulatorClient::Done run(const ToolPaths& tools, std::vector<std::string> arguments, OnNonZero onNonZero,
                          std::stop_token token) {
  auto result = simctl(tools, std::move(arguments), std::move(token));
  if (!result) return Failure{result.error()};
  if (result->exitCode != 0 && onNonZero == OnNonZero::fail) return Failure{SimulatorError::commandFailed(result->output)};
  return std::monostate{};
}

// A non-zero exit that says the simulator already is where we wanted it counts as success.
SimulatorClient::Done runTolerating(const ToolPaths& tools, std::vector<std::string> arguments,
                                    std::string_view alreadyDone, std::stop_token token) {
  auto result = simctl(tools, std::move(arguments), std::move(token));
  if (!result) return Failure{result.error()};
  if (result->exitCode != 0 && result->output.find(alreadyDone) == std::string::npos)
    return Failure{SimulatorError::commandFailed(result->output)};
  return std::monostate{};
}

// A device listing, whole or narrowed to one UDID. Output with no readable list fails like a failed command, so
// every caller keeps what it had instead of taking it for "no simulators".
Result<std::vector<Simulator>, SimulatorError> listDevices(const ToolPaths& tools, std::vector<std::string> narrowing,
                                                           std::stop_token token) {
  narrowing.insert(narrowing.begin(), {"list", "-j", "devices"});
  auto result = simctl(tools, std::move(narrowing), std::move(token));
  if (!result) return Failure{result.error()};
  if (result->exitCode != 0) return Failure{SimulatorError::commandFailed(result->output)};
  auto simulators = SimctlParser::parseDevices(result->output);
  if (!simulators) return Failure{SimulatorError::unreadableListing(result->output)};
  return std::move(*simulators);
}

// Up to Xcode 26 the window is Simulator.app in the developer folder; Xcode 27 replaced it with Device Hub, an app of
// Xcode.app itself that shows a simulator through its devices:// URL. The URL goes to that Device Hub by path: on
// its own it goes to whichever copy LaunchServices picks, which with a release and a beta installed need not be
// the Xcode in use.
SimulatorClient::Done openSimulatorWindow(const ToolPaths& tools, const std::optional<std::string>& udid,
                                          std::stop_token token) {
  auto open = [&](const std::vector<std::string>& arguments) -> Result<bool, SimulatorError> {
    auto result = Shell::capture(tools.open(), arguments, std::nullopt, token);
    if (!result) return Failure{SimulatorError::launchFailed(result.error().message)};
    return result->exitCode == 0;
  };
  auto xcode = XcodeInUse::find(tools, token);
  if (!xcode) return Failure{SimulatorError::launchFailed(xcode.error().message)};
  if (!*xcode) return std::monostate{};
  std::error_code error;
  const auto simulatorApp = std::filesystem::path((*xcode)->developerFolder) / "Applications/Simulator.app";
  if (std::filesystem::is_directory(simulatorApp, error)) {
    std::vector<std::string> arguments{"-a", simulatorApp.string()};
    if (udid) arguments.insert(arguments.end(), {"--args", "-CurrentDeviceUDID", *udid});
    if (auto opened = open(arguments); !opened) return Failure{opened.error()};
    return std::monostate{};
  }
  if (!(*xcode)->app) return std::monostate{};
  const auto deviceHub = std::filesystem::path(*(*xcode)->app) / "Contents/Applications/DeviceHub.app";
  if (!std::filesystem::is_directory(deviceHub, error)) return std::monostate{};
  if (udid) {
    auto shown = open({"-a", deviceHub.string(), "devices://device/open?id=" + *udid});
    if (!shown) return Failure{shown.error()};
    if (*shown) return std::monostate{};
  }
  // Without a simulator, or with the URL refused, Device Hub still comes up, on whatever it showed last.
  if (auto opened = open({"-a", deviceHub.string()}); !opened) return Failure{opened.error()};
  return std::monostate{};
}

}  // namespace

bool isSimctlLaunchLine(std::string_view line, std::string_view bundleIdentifier) {
  if (!line.starts_with(bundleIdentifier) || !line.substr(bundleIdentifier.size()).starts_with(": ")) return false;
  std::string_view pid = line.substr(bundleIdentifier.size() + 2);
  return !pid.empty() && std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

SimulatorClient::Done bootSimulator(const ToolPaths& tools, const std::string& udid, std::stop_token token) {
  return runTolerating(tools, {"bootstatus", udid, "-b"}, "current state: Booted", std::move(token));
}

SimulatorClient::Done shutdownSimulator(const ToolPaths& tools, const std::string& udid, std::stop_token token) {
  return runTolerating(tools, {"shutdown", udid}, "current state: Shutdown", std::move(token));
}

Result<std::optional<Simulator::State>, SimulatorError> simulatorState(const ToolPaths& tools, const std::string& udid,
                                                                       std::stop_token token) {
  auto listed = listDevices(tools, {udid}, std::move(token));
  if (!listed) return Failure{listed.error()};
  for (const auto& simulator : *listed)
    if (simulator.id == udid) return std::optional<Simulator::State>(simulator.state);
  return std::optional<Simulator::State>();
}

SimulatorClient SimulatorClient::live(ToolPaths tools) {
  SimulatorClient client;
  client.list = [tools](std::stop_token token) { return listDevices(tools, {"available"}, std::move(token)); };
  client.boot = [tools](Text udid, std::stop_token token) { return bootSimulator(tools, udid, std::move(token)); };
  client.shutdown = [tools](Text udid, std::stop_token token) {
    return shutdownSimulator(tools, udid, std::move(token));
  };
  client.erase = [tools](Text udid, std::stop_token token) {
    return run(tools, {"erase", udid}, OnNonZero::fail, std::move(token));
  };
  client.openApp = [tools](const std::optional<std::string>& udid, std::stop_token token) {
    return openSimulatorWindow(tools, udid, std::move(token));
  };
  client.install = [tools](Text udid, Text appPath, std::stop_token token) {
    return run(tools, {"install", udid, appPath}, OnNonZero::fail, std::move(token));
  };
  client.launch = [tools](Text udid, Text bundleIdentifier, std::stop_token token) {
    return run(tools, {"launch", "--terminate-running-process", udid, bundleIdentifier}, OnNonZero::fail,
               std::move(token));
  };
  client.launchStreaming = [tools](Text udid, Text bundleIdentifier) {
    // simctl hands the app each of its own variables named with this prefix, without it.
    Shell::Environment forTheApp;
    for (const auto& [name, value] : consoleAppEnvironment()) forTheApp.emplace_back("SIMCTL_CHILD_" + name, value);
    return Shell::streamConsole(tools.xcrun(),
                                {"simctl", "launch", "--console", "--terminate-running-process", udid, bundleIdentifier},
                                forTheApp);
  };
  client.terminate = [tools](Text udid, Text bundleIdentifier, std::stop_token token) {
    return run(tools, {"terminate", udid, bundleIdentifier}, OnNonZero::succeed, std::move(token));
  };
  return client;
}

SimulatorClient SimulatorClient::test() {
  return SimulatorClient{
      .list = unimplemented(&SimulatorClient::list, "simulatorClient.list"),
      .boot = unimplemented(&SimulatorClient::boot, "simulatorClient.boot"),
      .shutdown = unimplemented(&SimulatorClient::shutdown, "simulatorClient.shutdown"),
      .erase = unimplemented(&SimulatorClient::erase, "simulatorClient.erase"),
      .openApp = unimplemented(&SimulatorClient::openApp, "simulatorClient.openApp"),
      .install = unimplemented(&SimulatorClient::install, "simulatorClient.install"),
      .launch = unimplemented(&SimulatorClient::launch, "simulatorClient.launch"),
      .launchStreaming = unimplemented(&SimulatorClient::launchStreaming, "simulatorClient.launchStreaming"),
      .terminate = unimplemented(&SimulatorClient::terminate, "simulatorClient.terminate"),
  };
}

}  // namespace corvale
