#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace corvale {

// Ordered by case order: note < warning < error.
enum class IssueSeverity { note, warning, error };

std::string_view rawValue(IssueSeverity severity);
// Exact, case-sensitive: "Error" is no severity.
std::optional<IssueSeverity> issueSeverityFromRaw(std::string_view text);
void to_json(nlohmann::json& json, IssueSeverity severity);
// Only the exact raw texts decode; anything else throws nlohmann::json::exception.
void from_json(const nlohmann::json& json, IssueSeverity& severity);

}  // namespace corvale
