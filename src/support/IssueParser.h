#pragma once

#include "models/BuildIssue.h"
#include "models/IssueSeverity.h"

#include <optional>
#include <string_view>

namespace corvale {

// Turns one line of build output into a diagnostic when it is one: "path:line:column: severity: message",
// "path:line: severity: message", or a location-less "[tool: ]error|warning: message". Safe from any thread.
namespace IssueParser {

std::optional<BuildIssue> parse(std::string_view line);

// "error" and "warning" map to themselves; anything else, or nothing, is a note.
IssueSeverity severity(std::optional<std::string_view> text);

}  // namespace IssueParser

}  // namespace corvale
