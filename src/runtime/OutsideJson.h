#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace corvale {

// How deep arrays and objects may nest in JSON that comes from outside the process (a request body, a tool's
// answer, a user's file, the update manifest). The library's parser and destructor walk without recursing, but
// copying, comparing, printing and converting a value recurse once per level; within this limit they stay far
// inside any thread's stack (a copy needs under 128 KiB in an optimised build), beyond it a document could crash
// the process. Real documents nest a handful of levels.
inline constexpr int outsideJsonDepthLimit = 512;

// The four characters JSON counts as white space.
inline bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `text` as JSON; a discarded value when it is not JSON, holds a NUL byte (the parser would take it for the end of
// its input and ignore the rest) or nests deeper than the limit, so callers treat all three alike.
nlohmann::json parseOutsideJson(std::string_view text);

// The JSON document of a tool that may print log lines of its own before or after it (simctl and xcodebuild write
// them to standard error, which reaches us merged with the document). Of the arrays and objects that begin and end a line
// and lie inside no other such value, the longest that parses as outside JSON; brackets in the log lines don't
// count unless they make such a value themselves. Nothing when there is none.
std::optional<nlohmann::json> parseOutsideJsonDocument(std::string_view text);

}  // namespace corvale
