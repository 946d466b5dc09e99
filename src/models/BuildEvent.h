#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace corvale {

// One event of a running tool: any number of output lines, then finished; or failedToStart alone.
struct BuildEvent {
  struct Output {
    std::string line;
    bool operator==(const Output&) const = default;
  };
  struct Finished {
    std::int32_t exitCode = 0;
    bool operator==(const Finished&) const = default;
  };
  struct FailedToStart {
    std::string message;
    bool operator==(const FailedToStart&) const = default;
  };
  std::variant<Output, Finished, FailedToStart> value;

  static BuildEvent output(std::string line) { return {Output{std::move(line)}}; }
  static BuildEvent finished(std::int32_t exitCode) { return {Finished{exitCode}}; }
  static BuildEvent failedToStart(std::string message) { return {FailedToStart{std::move(message)}}; }

  bool operator==(const BuildEvent&) const = default;
};

std::string describe(const BuildEvent& event);

}  // namespace corvale
