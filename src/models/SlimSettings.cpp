/*
 * Reads and writes SlimSettings as JSON. from_json decodes into a fresh default value and assigns
 * it only at the end, so a throw leaves the caller's settings untouched. decodeSlimSettings turns
 * any nlohmann exception into a Failure that carries the exception's message.
 */
#include "models/SlimSettings.h"

#include <nlohmann/json.hpp>

namespace corvale {

using nlohmann::json;

namespace {

// Passes no JSON context, so the message text alone describes the problem.
[[noreturn]] void fail(const std::string& message) { throw json::type_error::create(302, message, nullptr); }

}  // namespace

void to_json(json& object, const SlimSettings& settings) {
  object = json{{"isEnabled", settings.isEnabled},
                {"keptCategoryIDs", json(std::vector<std::string>(settings.keptCategoryIDs.begin(),
                                                                  settings.keptCategoryIDs.end()))}};
}

void from_json(const json& object, SlimSettings& settings) {
  if (!object.is_object()) fail("the memory-reduction settings must be a JSON object");
  // Starting from the defaults lets absent members keep isEnabled false and the kept ids
  // {"store"}.
  SlimSettings decoded;
  if (auto it = object.find("isEnabled"); it != object.end() && !it->is_null()) {
    if (!it->is_boolean()) fail("'isEnabled' must be true or false");
    decoded.isEnabled = it->get<bool>();
  }
  if (auto it = object.find("keptCategoryIDs"); it != object.end() && !it->is_null()) {
    if (!it->is_array()) fail("'keptCategoryIDs' must be an array of strings");
    // Clearing the default {"store"} is what lets a present empty array mean "no kept categories".
    // The default survives only when the member is absent or null.
    decoded.keptCategoryIDs.clear();
    for (const auto& id : *it) {
      if (!id.is_string()) fail("'keptCategoryIDs' must be an array of strings");
      // Duplicate ids collapse in the set.
      decoded.keptCategoryIDs.insert(id.get<std::string>());
    }
  }
  settings = std::move(decoded);
}

Result<SlimSettings, std::string> decodeSlimSettings(const json& object) {
  try {
    return object.get<SlimSettings>();
  } catch (const json::exception& error) {
    return Failure{std::string(error.what())};
  }
}

}  // namespace corvale
