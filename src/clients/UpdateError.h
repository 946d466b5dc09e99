#pragma once

#include <string>

namespace corvale {

// Why an update check brought no manifest, worded for the user.
struct UpdateError {
  enum class Kind { network, malformedManifest };

  Kind kind = Kind::network;
  std::string detail;  // network: what went wrong

  static UpdateError network(std::string detail) { return {Kind::network, std::move(detail)}; }
  static UpdateError malformedManifest() { return {Kind::malformedManifest, {}}; }

  std::string description() const;
  bool operator==(const UpdateError&) const = default;
};

}  // namespace corvale
