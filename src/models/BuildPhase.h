#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace corvale {

// Where one project's build and run stand.
enum class BuildPhase { idle, resolvingPackages, building, installing, launching, running, archiving, succeeded, failed, cancelled };

std::string_view title(BuildPhase phase);
// resolvingPackages through archiving: a tool or an attached console is in flight.
bool isBusy(BuildPhase phase);
// The case name, for diffs and logs ("building").
std::string_view caseName(BuildPhase phase);
void to_json(nlohmann::json& json, BuildPhase phase);

}  // namespace corvale
