#include "runtime/OutsideJson.h"

namespace corvale {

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

}  // namespace corvale
