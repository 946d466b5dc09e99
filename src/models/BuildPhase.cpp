/*
 * Maps each build phase to a display title, a busy flag and a case name, and encodes a phase in
 * JSON as its case name.
 */
#include "models/BuildPhase.h"

#include <nlohmann/json.hpp>

namespace corvale {

std::string_view title(BuildPhase phase) {
  switch (phase) {
    case BuildPhase::idle: return "Idle";
    case BuildPhase::resolvingPackages: return "Resolving packages\u2026";
    case BuildPhase::building: return "Building\u2026";
    case BuildPhase::installing: return "Installing\u2026";
    case BuildPhase::launching: return "Launching\u2026";
    case BuildPhase::running: return "Running";
    case BuildPhase::archiving: return "Archiving\u2026";
    case BuildPhase::succeeded: return "Succeeded";
    case BuildPhase::failed: return "Failed";
    // The title reads "Stopped" while the case name stays cancelled.
    case BuildPhase::cancelled: return "Stopped";
  }
  // Reached only for a value outside the enumerators, which gets an empty title.
  return "";
}

// Relies on declaration order: resolvingPackages through archiving fall in range, so idle and the
// three end states are not busy.
bool isBusy(BuildPhase phase) { return phase >= BuildPhase::resolvingPackages && phase <= BuildPhase::archiving; }

std::string_view caseName(BuildPhase phase) {
  switch (phase) {
    case BuildPhase::idle: return "idle";
    case BuildPhase::resolvingPackages: return "resolvingPackages";
    case BuildPhase::building: return "building";
    case BuildPhase::installing: return "installing";
    case BuildPhase::launching: return "launching";
    case BuildPhase::running: return "running";
    case BuildPhase::archiving: return "archiving";
    case BuildPhase::succeeded: return "succeeded";
    case BuildPhase::failed: return "failed";
    case BuildPhase::cancelled: return "cancelled";
  }
  return "";
}

void to_json(nlohmann::json& json, BuildPhase phase) { json = std::string(caseName(phase)); }

}  // namespace corvale
