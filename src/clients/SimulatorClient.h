#pragma once

#include "clients/ConsoleStream.h"
#include "clients/SimulatorError.h"
#include "clients/ToolPaths.h"
#include "models/Simulator.h"
#include "runtime/Result.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvale {

// Drives iOS simulators with simctl. Every operation blocks its calling thread until the tool ends; a stop request
// terminates the tool.
struct SimulatorClient {
  using Done = Result<std::monostate, SimulatorError>;
  using Text = const std::string&;

  // Fails when simctl fails or prints no readable list; an empty list means there are no simulators.
  std::function<Result<std::vector<Simulator>, SimulatorError>(std::stop_token)> list;
  std::function<Done(Text udid, std::stop_token)> boot;
  std::function<Done(Text udid, std::stop_token)> shutdown;
  std::function<Done(Text udid, std::stop_token)> erase;
  // Brings up the simulator window of the Xcode in use, on this simulator when one is given. Succeeds whatever
  // `open` answers, and when that Xcode has no simulator window: the run goes on without one.
  std::function<Done(const std::optional<std::string>& udid, std::stop_token)> openApp;
  std::function<Done(Text udid, Text appPath, std::stop_token)> install;
  std::function<Done(Text udid, Text bundleIdentifier, std::stop_token)> launch;
  // Starts at once: one output event per console line, then finished when the app ends, or failedToStart. The app
  // gets consoleAppEnvironment(). Dropping or cancelling the stream terminates simctl and with it the console.
  std::function<ConsoleStream(Text udid, Text bundleIdentifier)> launchStreaming;
  std::function<Done(Text udid, Text bundleIdentifier, std::stop_token)> terminate;

  static SimulatorClient live(ToolPaths tools);
  // Every operation fails the running test unless the test replaces it.
  static SimulatorClient test();
};

// Whether `line` is the "<bundle id>: <pid>" that `simctl launch` prints once the app runs. Until then the console
// belongs to simctl, and a non-zero exit means it refused to launch the app.
bool isSimctlLaunchLine(std::string_view line, std::string_view bundleIdentifier);

// Boots the simulator unless it is booted and returns once it has finished booting. Already booted is success.
SimulatorClient::Done bootSimulator(const ToolPaths& tools, const std::string& udid, std::stop_token token = {});
// Already shut down is success.
SimulatorClient::Done shutdownSimulator(const ToolPaths& tools, const std::string& udid, std::stop_token token = {});
// The simulator's state as simctl lists it; nothing when simctl doesn't list it as an available iOS simulator.
Result<std::optional<Simulator::State>, SimulatorError> simulatorState(const ToolPaths& tools, const std::string& udid,
                                                                       std::stop_token token = {});

}  // namespace corvale
