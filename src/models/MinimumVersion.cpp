/*
 * Encodes and decodes the forced-update floor record. Its decoder turns malformed input into
 * nothing instead of an exception.
 */
#include "models/MinimumVersion.h"

#include "runtime/OutsideJson.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace corvale {

void to_json(nlohmann::json& json, const MinimumVersion& floor) {
  json = {{"version", floor.version}, {"issuedAt", floor.issuedAt}};
}

void from_json(const nlohmann::json& json, MinimumVersion& floor) {
  // issuedAt is checked before version is read, so a bad issuedAt fails first. For example, 1.5 is
  // rejected, and an unsigned 2^64 - 1 exceeds INT64_MAX and is rejected.
  const auto& issuedAt = json.at("issuedAt");
  // A fraction or a number beyond 64 bits would be cut silently by get<>.
  bool fits = issuedAt.is_number_integer() &&
              !(issuedAt.is_number_unsigned() && issuedAt.get<std::uint64_t>() > INT64_MAX);
  if (!fits) throw nlohmann::json::type_error::create(302, "issuedAt is not an integer", &json);
  floor.version = json.at("version").get<std::string>();
  floor.issuedAt = issuedAt.get<std::int64_t>();
}

std::optional<MinimumVersion> decodeMinimumVersion(std::string_view text) {
  auto document = parseOutsideJson(text);
  // Anything but a JSON object, such as an array, gives nothing before decoding is tried.
  if (!document.is_object()) return std::nullopt;
  try {
    return document.get<MinimumVersion>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace corvale
