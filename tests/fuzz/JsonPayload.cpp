// jsonPayload agrees with the plain definition (parse from every bracket in turn) and stays within the text.
#include "FuzzCheck.h"
#include "clients/JsonPayload.h"
#include "runtime/OutsideJson.h"

#include <optional>

namespace {

// A NUL byte is never part of a payload (the library's parser would read it as the end of its input), so no start
// before one succeeds; and the payload nests no deeper than any outside JSON.
std::optional<std::string_view> byDefinition(std::string_view text) {
  for (auto at = text.find_first_of("[{"); at != std::string_view::npos; at = text.find_first_of("[{", at + 1))
    if (text.find('\0', at) == std::string_view::npos) {
      const auto rest = text.substr(at);
      // Plain acceptance first: it builds no value, and the fuzzer tries many starts on every input.
      if (nlohmann::json::accept(rest.begin(), rest.end()) && !corvale::parseOutsideJson(rest).is_discarded()) return rest;
    }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto text = fuzz::text(data, size);
  const auto payload = jsonPayload(text);
  if (size <= 4096) fuzz::fuzzCheck(payload == byDefinition(text), "jsonPayload differs from its definition");
  fuzz::fuzzCheck(parseJsonPayload(text).has_value() == payload.has_value(), "parsed and unparsed payloads differ");
  return 0;
}
