#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// One iOS simulator as simctl reports it.
struct Simulator {
  enum class State { booted, booting, shuttingDown, shutdown, unknown };

  std::string id;           // the UDID
  std::string name;
  std::string runtimeName;  // "iOS 18.2"
  State state = State::unknown;
  bool isAvailable = true;

  // 18 for "iOS 18.2"; nothing for a bare "iOS" or a version that isn't a number.
  std::optional<int> runtimeMajorVersion() const;

  bool operator==(const Simulator&) const = default;
};

// The case name, for diffs and logs ("shuttingDown").
std::string_view caseName(Simulator::State state);
void to_json(nlohmann::json& json, const Simulator& simulator);

}  // namespace corvale
