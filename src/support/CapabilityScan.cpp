#include "support/CapabilityScan.h"

#include "support/PropertyList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace corvale::CapabilityScan {

namespace {

using Row = std::pair<std::string_view, SlimNeed>;

// Entitlement keys; the value is not looked at.
constexpr Row entitlementTable[] = {
    {"aps-environment", SlimNeed::push},
    {"com.apple.developer.associated-domains", SlimNeed::universalLinks},
    {"com.apple.developer.healthkit", SlimNeed::health},
    {"com.apple.developer.homekit", SlimNeed::homeKit},
    {"com.apple.developer.icloud-services", SlimNeed::iCloud},
    {"com.apple.developer.icloud-container-identifiers", SlimNeed::iCloud},
    {"com.apple.developer.ubiquity-container-identifiers", SlimNeed::iCloud},
    {"com.apple.developer.ubiquity-kvstore-identifier", SlimNeed::iCloud},
    {"com.apple.developer.in-app-payments", SlimNeed::wallet},
    {"com.apple.developer.pass-type-identifiers", SlimNeed::wallet},
    {"com.apple.developer.siri", SlimNeed::siri},
    {"com.apple.developer.family-controls", SlimNeed::family},
    {"com.apple.developer.game-center", SlimNeed::gameCenter},
    {"com.apple.developer.storekit.external-purchase", SlimNeed::storeKit},
    {"com.apple.developer.storekit.external-purchase-link", SlimNeed::storeKit},
    {"com.apple.developer.storekit.external-link.account", SlimNeed::storeKit},
};

// Info.plist keys whose mere presence counts.
constexpr Row presenceTable[] = {
    {"NSPhotoLibraryUsageDescription", SlimNeed::photos},
    {"NSPhotoLibraryAddUsageDescription", SlimNeed::photos},
    {"NSContactsUsageDescription", SlimNeed::contacts},
    {"NSCalendarsUsageDescription", SlimNeed::calendar},
    {"NSCalendarsFullAccessUsageDescription", SlimNeed::calendar},
    {"NSCalendarsWriteOnlyAccessUsageDescription", SlimNeed::calendar},
    {"NSRemindersUsageDescription", SlimNeed::reminders},
    {"NSRemindersFullAccessUsageDescription", SlimNeed::reminders},
    {"NSHealthShareUsageDescription", SlimNeed::health},
    {"NSHealthUpdateUsageDescription", SlimNeed::health},
    {"NSSiriUsageDescription", SlimNeed::siri},
    {"NSSpeechRecognitionUsageDescription", SlimNeed::speech},
    {"NSHomeKitUsageDescription", SlimNeed::homeKit},
};

constexpr Row extensionPointTable[] = {
    {"com.apple.widgetkit-extension", SlimNeed::widgets},
    {"com.apple.usernotifications.service", SlimNeed::push},
    {"com.apple.usernotifications.content-extension", SlimNeed::push},
    {"com.apple.intents-service", SlimNeed::siri},
    {"com.apple.intents-ui-service", SlimNeed::siri},
    {"com.apple.message-payload-provider", SlimNeed::messages},
};

bool holdsRemoteNotification(const PlistValue& value) {
  const auto* modes = value.array();
  if (!modes) return false;
  bool found = false;
  for (const auto& mode : *modes) {
    if (!mode.string()) return false;  // only a list made entirely of texts counts
    found = found || *mode.string() == "remote-notification";
  }
  return found;
}

}  // namespace

std::optional<PlistValue::Dictionary> readPlist(const std::string& path) { return PropertyList::readDictionary(path); }

std::set<SlimNeed> entitlementNeeds(const PlistValue::Dictionary& entitlements) {
  std::set<SlimNeed> needs;
  for (const auto& [key, need] : entitlementTable) {
    if (entitlements.contains(key)) needs.insert(need);
  }
  return needs;
}

std::set<SlimNeed> infoPlistNeeds(const PlistValue::Dictionary& infoPlist) {
  std::set<SlimNeed> needs;
  if (auto it = infoPlist.find("NSSupportsLiveActivities"); it != infoPlist.end()) {
    if (const bool* flag = it->second.boolean(); flag && *flag) needs.insert(SlimNeed::widgets);
  }
  if (auto it = infoPlist.find("UIBackgroundModes"); it != infoPlist.end() && holdsRemoteNotification(it->second)) {
    needs.insert(SlimNeed::push);
  }
  for (const auto& [key, need] : presenceTable) {
    if (infoPlist.contains(key)) needs.insert(need);
  }
  return needs;
}

std::set<SlimNeed> extensionPointNeeds(std::string_view identifier) {
  std::set<SlimNeed> needs;
  for (const auto& [point, need] : extensionPointTable) {
    if (point == identifier) needs.insert(need);
  }
  return needs;
}

std::set<SlimNeed> needs(const std::string& appPath, const std::optional<std::string>& entitlementsPath) {
  std::set<SlimNeed> result;
  auto add = [&](const std::set<SlimNeed>& more) { result.insert(more.begin(), more.end()); };
  if (entitlementsPath) {
    if (auto entitlements = readPlist(*entitlementsPath)) add(entitlementNeeds(*entitlements));
  }
  const std::filesystem::path app(appPath);
  if (auto info = readPlist((app / "Info.plist").string())) add(infoPlistNeeds(*info));

  std::vector<std::filesystem::path> plugIns;
  std::error_code error;
  for (std::filesystem::directory_iterator it(app / "PlugIns", error), end; !error && it != end; it.increment(error)) {
    plugIns.push_back(it->path());
  }
  std::sort(plugIns.begin(), plugIns.end());
  for (const auto& entry : plugIns) {
    if (entry.extension() != ".appex") continue;
    auto info = readPlist((entry / "Info.plist").string());
    if (!info) continue;
    add(infoPlistNeeds(*info));
    if (auto it = info->find("NSExtension"); it != info->end()) {
      if (const PlistValue* point = it->second.find("NSExtensionPointIdentifier"); point && point->string()) {
        add(extensionPointNeeds(*point->string()));
      }
    }
  }
  return result;
}

}  // namespace corvale::CapabilityScan
