#include "runtime/OutsideJson.h"

#include <algorithm>
#include <vector>

namespace corvale {

namespace {

struct Span {
  std::size_t begin, end;
};

// Every array or object whose first character is the first non-blank of a line and whose last is the last
// non-blank of a line, in one pass. JSON never holds a raw line break inside a string, so each line is read on its
// own: a line that leaves a string open, or a bracket that closes the wrong kind, can be part of no document, and
// nothing opened before it can close after it.
std::vector<Span> wholeLineValues(std::string_view text) {
  struct Opener {
    char bracket;
    std::size_t at;
    bool beginsLine;
  };
  std::vector<Opener> open;
  std::vector<Span> spans;
  for (std::size_t lineStart = 0; lineStart < text.size();) {
    std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
    std::size_t first = lineStart, last = lineEnd;
    while (first < lineEnd && isJsonSpace(text[first])) ++first;
    while (last > first && isJsonSpace(text[last - 1])) --last;
    bool inString = false;
    for (std::size_t i = first; i < last; ++i) {
      const char c = text[i];
      if (inString) {
        if (c == '\\') ++i;
        else if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        open.push_back({c, i, i == first});
      } else if (c == ']' || c == '}') {
        if (open.empty() || open.back().bracket != (c == ']' ? '[' : '{')) {
          open.clear();
          continue;
        }
        if (open.back().beginsLine && i + 1 == last) spans.push_back({open.back().at, i + 1});
        open.pop_back();
      }
    }
    if (inString) open.clear();
    lineStart = lineEnd + 1;
  }
  return spans;
}

}  // namespace

nlohmann::json parseOutsideJson(std::string_view text) {
  using json = nlohmann::json;
  if (text.find('\0') != std::string_view::npos) return json(json::value_t::discarded);
  bool tooDeep = false;
  // The callback's depth counts the containers around the event; once one is too deep, nothing more is kept, and
  // the parser only reads on to the end of the text.
  auto keep = [&tooDeep](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= outsideJsonDepthLimit)
      tooDeep = true;
    return !tooDeep;
  };
  json document = json::parse(text.begin(), text.end(), keep, /*allow_exceptions=*/false);
  if (tooDeep) return json(json::value_t::discarded);
  return document;
}

std::optional<nlohmann::json> parseOutsideJsonDocument(std::string_view text) {
  auto spans = wholeLineValues(text);
  // Values nest or lie apart; only the outermost are documents, and those don't overlap, so parsing each of them
  // reads the text at most once.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  std::optional<nlohmann::json> document;
  std::size_t documentLength = 0, coveredTo = 0;
  for (const Span& span : spans) {
    if (span.begin < coveredTo) continue;
    coveredTo = span.end;
    if (span.end - span.begin <= documentLength) continue;
    auto value = parseOutsideJson(text.substr(span.begin, span.end - span.begin));
    if (value.is_discarded()) continue;
    document = std::move(value);
    documentLength = span.end - span.begin;
  }
  return document;
}

}  // namespace corvale
