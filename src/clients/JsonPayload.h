#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace corvale {

// The JSON part of a tool's output: the text from the first "[" or "{" from which the rest parses as a JSON array
// or object. xcodebuild may print other lines (even ones holding brackets) before its JSON. The payload is outside
// JSON (runtime/OutsideJson.h): no NUL byte and no deeper nesting than the limit, so no start before a NUL works.
std::optional<std::string_view> jsonPayload(std::string_view text);

// The same walk, returning the parsed value so callers don't parse twice.
std::optional<nlohmann::json> parseJsonPayload(std::string_view text);

}  // namespace corvale
