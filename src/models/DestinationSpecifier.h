#pragma once

#include "models/Project.h"

#include <optional>
#include <string>

namespace corvale {

// What xcodebuild's -destination receives for a project: nothing without a destination, "platform=macOS" for
// this Mac, otherwise "id=" and the simulator's or device's id.
std::optional<std::string> destinationSpecifier(const Project& project);

}  // namespace corvale
