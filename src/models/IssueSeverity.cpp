/*
 * Converts issue severities to and from their raw texts, both as plain strings and as JSON.
 */
#include "models/IssueSeverity.h"

#include <nlohmann/json.hpp>

namespace corvale {

std::string_view rawValue(IssueSeverity severity) {
  switch (severity) {
    case IssueSeverity::note: return "note";
    case IssueSeverity::warning: return "warning";
    case IssueSeverity::error: return "error";
  }
  return "";
}

std::optional<IssueSeverity> issueSeverityFromRaw(std::string_view text) {
  // Tries each case in turn, so a text that matches none, such as "fatal", yields nothing.
  for (auto severity : {IssueSeverity::note, IssueSeverity::warning, IssueSeverity::error})
    if (rawValue(severity) == text) return severity;
  return std::nullopt;
}

void to_json(nlohmann::json& json, IssueSeverity severity) { json = std::string(rawValue(severity)); }

void from_json(const nlohmann::json& json, IssueSeverity& severity) {
  auto parsed = json.is_string() ? issueSeverityFromRaw(json.get_ref<const std::string&>()) : std::nullopt;
  // Non-strings and unknown texts both raise type_error 302, and the message carries the offending
  // JSON.
  if (!parsed) throw nlohmann::json::type_error::create(302, "not an issue severity: " + json.dump(), nullptr);
  severity = *parsed;
}

}  // namespace corvale
