/*
 * Converts SlimNeed to and from its raw name, for stored need lists and for JSON. rawValue is the
 * only spelling table. slimNeedFromRaw inverts it by scanning allSlimNeeds. needsFromRawValues
 * applies that inversion leniently to a cached list, while from_json applies it strictly and
 * throws.
 */
#include "models/SlimNeed.h"

#include <nlohmann/json.hpp>

namespace corvale {

std::string_view rawValue(SlimNeed need) {
  switch (need) {
    case SlimNeed::push: return "push";
    case SlimNeed::storeKit: return "storeKit";
    case SlimNeed::universalLinks: return "universalLinks";
    case SlimNeed::widgets: return "widgets";
    case SlimNeed::photos: return "photos";
    case SlimNeed::contacts: return "contacts";
    case SlimNeed::calendar: return "calendar";
    case SlimNeed::reminders: return "reminders";
    case SlimNeed::health: return "health";
    case SlimNeed::homeKit: return "homeKit";
    case SlimNeed::siri: return "siri";
    case SlimNeed::speech: return "speech";
    case SlimNeed::iCloud: return "iCloud";
    case SlimNeed::wallet: return "wallet";
    case SlimNeed::gameCenter: return "gameCenter";
    case SlimNeed::family: return "family";
    case SlimNeed::mail: return "mail";
    case SlimNeed::messages: return "messages";
  }
  // Reached only by a value outside the eighteen enumerators, because the switch has no default
  // case.
  return "";
}

std::optional<SlimNeed> slimNeedFromRaw(std::string_view text) {
  for (auto need : allSlimNeeds)
    if (rawValue(need) == text) return need;
  return std::nullopt;
}

std::set<SlimNeed> needsFromRawValues(const std::optional<std::vector<std::string>>& rawValues) {
  std::set<SlimNeed> needs;
  // A project whose needs were never inferred gives an empty set, the same as an inferred empty
  // list.
  if (!rawValues) return needs;
  for (const auto& text : *rawValues)
    if (auto need = slimNeedFromRaw(text)) needs.insert(*need);
  return needs;
}

void to_json(nlohmann::json& json, SlimNeed need) { json = std::string(rawValue(need)); }

void from_json(const nlohmann::json& json, SlimNeed& need) {
  // A JSON value that is not a string throws from get before any lookup. An unknown name throws
  // type_error 302 with the name in its message.
  auto parsed = slimNeedFromRaw(json.get<std::string>());
  if (!parsed) throw nlohmann::json::type_error::create(302, "unknown need " + json.get<std::string>(), &json);
  need = *parsed;
}

}  // namespace corvale
