#pragma once

#include <string>

namespace corvale {

// Why a simulator operation failed: simctl ended with a status the operation doesn't accept (the whole output is
// kept), or the tool could not be started at all (the system's reason, shown unchanged).
struct SimulatorError {
  enum class Kind { commandFailed, launchFailed };
  Kind kind = Kind::commandFailed;
  std::string text;  // commandFailed: simctl's output; launchFailed: the launch error's message

  static SimulatorError commandFailed(std::string output) { return {Kind::commandFailed, std::move(output)}; }
  static SimulatorError launchFailed(std::string message) { return {Kind::launchFailed, std::move(message)}; }

  // "simctl failed:" and the last 6 non-empty output lines; a launch failure's message as it is.
  std::string description() const;

  bool operator==(const SimulatorError&) const = default;
};

}  // namespace corvale
