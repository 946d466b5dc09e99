#pragma once

#include <string>

namespace corvale {

// Why a simulator operation failed: simctl ended with a status the operation doesn't accept, or a listing's output
// held no readable list (the whole output is kept for both), or the tool could not be started at all (the system's
// reason, shown unchanged).
struct SimulatorError {
  enum class Kind { commandFailed, unreadableListing, launchFailed };
  Kind kind = Kind::commandFailed;
  std::string text;  // commandFailed, unreadableListing: simctl's output; launchFailed: the launch error's message

  static SimulatorError commandFailed(std::string output) { return {Kind::commandFailed, std::move(output)}; }
  static SimulatorError unreadableListing(std::string output) { return {Kind::unreadableListing, std::move(output)}; }
  static SimulatorError launchFailed(std::string message) { return {Kind::launchFailed, std::move(message)}; }

  // A first line and the last 6 non-empty output lines ("simctl failed:" for a failed command); a launch
  // failure's message as it is.
  std::string description() const;

  bool operator==(const SimulatorError&) const = default;
};

}  // namespace corvale
