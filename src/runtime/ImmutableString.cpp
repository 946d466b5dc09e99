#include "runtime/ImmutableString.h"

#include <nlohmann/json.hpp>

namespace corvale {

void to_json(nlohmann::json& json, const ImmutableString& text) { json = text.str(); }

}  // namespace corvale
