#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace fakexcode {

// Writes straight to the descriptor (no stdio buffer), so a replayed line reaches the reader before the next
// delay and nothing is lost when the call dies of SIGTERM.
void writeOut(std::string_view text);
void writeErr(std::string_view text);
// Through C stdio, with the buffering the C library picks for stdout: held until exit in a pipe, out at each line
// end on a terminal. That is how simctl and devicectl print their own lines around a console.
void printOut(std::string_view text);

// "2026-05-30 21:20:47.937 xcodebuild[4242:29694] ": the stamp, the tool's name and its process and thread ids
// that Apple's tools put before their own log lines.
std::string logPrefix(std::string_view tool);

// Each line with its line end.
std::string joinedLines(const std::vector<std::string>& lines);

// JSON the way Apple's tools print it (NSJSONSerialization, pretty): two-space indent, " : " between key and
// value, "/" escaped as "\/", an empty array or object with a blank line inside. Keys keep their order.
std::string appleJson(const nlohmann::ordered_json& value);

}  // namespace fakexcode
