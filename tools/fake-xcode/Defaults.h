#pragma once

#include "Context.h"

#include <optional>
#include <string>

namespace fakexcode {

// The stand-in's user defaults, in <root>/state/defaults.json: {"com.apple.dt.Xcode": {"KEY": "value"}}. `defaults`
// reads and writes them; xcodebuild reads Xcode's settings from there as the real one reads Xcode's domain.
std::optional<std::string> readDefault(const Context& context, const std::string& domain, const std::string& key);

}  // namespace fakexcode
