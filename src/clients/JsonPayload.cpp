#include "clients/JsonPayload.h"

#include "runtime/OutsideJson.h"

namespace corvale {

namespace {

// Where the one start that can work is. A value that runs from a bracket to the end of the text closes with the
// text's last non-space character, and walking back from there to its opening bracket is unambiguous in valid
// JSON, so this finds the only candidate in one pass instead of parsing from every bracket (quadratic on a text
// of brackets). Whether the candidate really parses is the caller's check.
std::optional<std::size_t> candidateStart(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isJsonSpace(text[end - 1])) --end;
  if (end == 0 || (text[end - 1] != ']' && text[end - 1] != '}')) return std::nullopt;
  std::size_t depth = 0;
  for (std::size_t i = end; i-- > 0;) {
    const char c = text[i];
    if (c == ']' || c == '}') {
      ++depth;
    } else if (c == '[' || c == '{') {
      if (--depth == 0) return i;
    } else if (c == '"') {
      // Back to the opening quote: the first one not escaped by an odd run of backslashes.
      while (true) {
        if (i == 0) return std::nullopt;
        i = text.rfind('"', i - 1);
        if (i == std::string_view::npos) return std::nullopt;
        std::size_t backslashes = 0;
        while (backslashes < i && text[i - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 0) break;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> parseJsonPayload(std::string_view text) {
  auto start = candidateStart(text);
  if (!start) return std::nullopt;
  auto value = parseOutsideJson(text.substr(*start));
  if (value.is_discarded()) return std::nullopt;
  return std::move(value);
}

std::optional<std::string_view> jsonPayload(std::string_view text) {
  auto start = candidateStart(text);
  if (!start || parseOutsideJson(text.substr(*start)).is_discarded()) return std::nullopt;
  return text.substr(*start);
}

}  // namespace corvale
