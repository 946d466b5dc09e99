#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// What the apps on a simulator need of it; each need keeps a few background services running.
// The raw value is the case name (what Project::cachedSimulatorNeeds holds).
enum class SlimNeed {
  push, storeKit, universalLinks, widgets, photos, contacts, calendar, reminders, health,
  homeKit, siri, speech, iCloud, wallet, gameCenter, family, mail, messages
};

inline constexpr std::array<SlimNeed, 18> allSlimNeeds = {
    SlimNeed::push,     SlimNeed::storeKit, SlimNeed::universalLinks, SlimNeed::widgets,    SlimNeed::photos,
    SlimNeed::contacts, SlimNeed::calendar, SlimNeed::reminders,      SlimNeed::health,     SlimNeed::homeKit,
    SlimNeed::siri,     SlimNeed::speech,   SlimNeed::iCloud,         SlimNeed::wallet,     SlimNeed::gameCenter,
    SlimNeed::family,   SlimNeed::mail,     SlimNeed::messages};

std::string_view rawValue(SlimNeed need);
std::optional<SlimNeed> slimNeedFromRaw(std::string_view text);  // exact, case-sensitive
// The needs named by `rawValues`; unknown names are dropped, duplicates collapse, no list gives none.
std::set<SlimNeed> needsFromRawValues(const std::optional<std::vector<std::string>>& rawValues);
// The launchd labels that stay running while an app with this need uses the simulator (defined with the catalogue).
const std::vector<std::string>& keptLabels(SlimNeed need);

void to_json(nlohmann::json& json, SlimNeed need);
void from_json(const nlohmann::json& json, SlimNeed& need);  // throws on an unknown name

}  // namespace corvale
