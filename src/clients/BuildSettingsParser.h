#pragma once

#include "models/AppProduct.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// Reads `xcodebuild -showBuildSettings -json`: among xcodebuild's own lines (runtime/OutsideJson.h), an array with
// one object per target whose "buildSettings" maps setting names to strings.
namespace BuildSettingsParser {

using Settings = std::map<std::string, std::string>;

// Every target's settings in xcodebuild's order; nothing when there is no JSON, or an entry lacks
// "buildSettings" or holds a value that is not a string.
std::optional<std::vector<Settings>> entries(std::string_view output);

// The settings of the target that makes the built app: the first whose product ends with ".app", else the first.
// Nothing when there are no entries.
std::optional<Settings> productSettings(std::string_view output);

// The built app, from productSettings: its bundle id and its entitlements file made absolute against SRCROOT or
// PROJECT_DIR. Nothing when a required setting is missing.
std::optional<AppProduct> product(std::string_view output);

}  // namespace BuildSettingsParser

}  // namespace corvale
