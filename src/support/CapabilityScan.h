#pragma once

#include "models/SlimNeed.h"
#include "support/PlistValue.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace corvale {

// Which simulator services a freshly built app needs, from its entitlements, its Info.plist and the Info.plist of
// every app extension inside it. Only reads files; what it can't read adds nothing.
namespace CapabilityScan {

std::set<SlimNeed> needs(const std::string& appPath, const std::optional<std::string>& entitlementsPath);

// The file as a property list whose top level is a dictionary; nothing otherwise.
std::optional<PlistValue::Dictionary> readPlist(const std::string& path);

std::set<SlimNeed> entitlementNeeds(const PlistValue::Dictionary& entitlements);
std::set<SlimNeed> infoPlistNeeds(const PlistValue::Dictionary& infoPlist);
std::set<SlimNeed> extensionPointNeeds(std::string_view identifier);

}  // namespace CapabilityScan

}  // namespace corvale
