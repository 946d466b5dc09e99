#include "clients/JsonPayload.h"

namespace corvale {

std::optional<nlohmann::json> parseJsonPayload(std::string_view text) {
  for (std::size_t at = text.find_first_of("[{"); at != std::string_view::npos; at = text.find_first_of("[{", at + 1)) {
    auto value = nlohmann::json::parse(text.begin() + at, text.end(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_discarded()) return value;
  }
  return std::nullopt;
}

std::optional<std::string_view> jsonPayload(std::string_view text) {
  for (std::size_t at = text.find_first_of("[{"); at != std::string_view::npos; at = text.find_first_of("[{", at + 1)) {
    if (nlohmann::json::accept(text.begin() + at, text.end())) return text.substr(at);
  }
  return std::nullopt;
}

}  // namespace corvale
