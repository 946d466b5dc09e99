#pragma once

#include <string>

namespace corvale {

// Why a device operation failed: devicectl ended with a non-zero status (the whole output is kept), the device
// listing ended non-zero without a list (xcrun finds no xctrace, or xctrace's own error), or xcrun could not be
// started at all (the system's reason, shown unchanged).
struct DeviceError {
  enum class Kind { commandFailed, listFailed, launchFailed };
  Kind kind = Kind::commandFailed;
  std::string text;  // commandFailed, listFailed: the tool's output; launchFailed: the launch error's message

  static DeviceError commandFailed(std::string output) { return {Kind::commandFailed, std::move(output)}; }
  static DeviceError listFailed(std::string output) { return {Kind::listFailed, std::move(output)}; }
  static DeviceError launchFailed(std::string message) { return {Kind::launchFailed, std::move(message)}; }

  // "devicectl failed:" (or "xctrace failed:") and the last 6 non-empty output lines; a launch failure's message as
  // it is.
  std::string description() const;

  bool operator==(const DeviceError&) const = default;
};

}  // namespace corvale
