#pragma once

#include <optional>
#include <string>

namespace corvale {

// What the toolchain check found.
struct Toolchain {
  std::optional<std::string> developerDirectory;
  std::optional<std::string> xcodeVersion;
  std::optional<int> simulatorRuntimeCount;
  std::optional<std::string> diagnostic;
  bool operator==(const Toolchain&) const = default;
};

}  // namespace corvale
