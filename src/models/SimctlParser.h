#pragma once

#include "models/Simulator.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// Reads simctl's JSON listings, past any log lines simctl prints around them. Pure: malformed input gives nothing
// or a zero count, never an error.
namespace SimctlParser {

// The iOS simulators of a `simctl list -j devices` document (whole or narrowed to one UDID), available ones
// only, in simulatorOrder. Nothing when the text holds no readable document: any entry that can't be decoded
// spoils the whole list, so the caller can tell an unreadable listing from an empty one.
std::optional<std::vector<Simulator>> parseDevices(std::string_view text);

// "com.apple.CoreSimulator.SimRuntime.iOS-18-2" -> "iOS 18.2"; other platforms keep their dashes as blanks.
std::string runtimeDisplayName(std::string_view identifier);

// simctl's state word, compared exactly; anything unknown is `unknown`.
Simulator::State state(std::string_view word);

// Booted first, then runtime name descending, then name ascending; code-point comparisons, not numeric.
bool simulatorOrder(const Simulator& a, const Simulator& b);

// The available iOS runtimes of a `simctl list -j runtimes` document; 0 when it can't be decoded.
int availableRuntimeCount(std::string_view text);

}  // namespace SimctlParser

}  // namespace corvale
