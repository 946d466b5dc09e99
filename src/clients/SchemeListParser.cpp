#include "clients/SchemeListParser.h"

#include "runtime/OutsideJson.h"

#include <optional>

namespace corvale::SchemeListParser {

namespace {

using nlohmann::json;
using Names = std::optional<std::vector<std::string>>;

struct Container {
  Names schemes;
  Names configurations;
};

struct Listing {
  std::optional<Container> project;
  std::optional<Container> workspace;
};

// A wrong type under a key we read spoils the whole document; null counts as absent.
bool decodeNames(const json& object, const char* key, Names& names) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  std::vector<std::string> values;
  values.reserve(it->size());
  for (const auto& element : *it) {
    if (!element.is_string()) return false;
    values.push_back(element.get<std::string>());
  }
  names = std::move(values);
  return true;
}

bool decodeContainer(const json& object, const char* key, std::optional<Container>& container) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  Container decoded;
  if (!decodeNames(*it, "schemes", decoded.schemes) || !decodeNames(*it, "configurations", decoded.configurations))
    return false;
  container = std::move(decoded);
  return true;
}

std::optional<Listing> decode(std::string_view output) {
  auto payload = parseOutsideJsonDocument(output);
  if (!payload || !payload->is_object()) return std::nullopt;
  Listing listing;
  if (!decodeContainer(*payload, "project", listing.project) || !decodeContainer(*payload, "workspace", listing.workspace))
    return std::nullopt;
  return listing;
}

std::vector<std::string> pick(const std::optional<Container>& first, const std::optional<Container>& second,
                              Names Container::*field) {
  if (first && (*first).*field) return *((*first).*field);
  if (second && (*second).*field) return *((*second).*field);
  return {};
}

}  // namespace

std::vector<std::string> schemes(std::string_view output) {
  auto listing = decode(output);
  return listing ? pick(listing->workspace, listing->project, &Container::schemes) : std::vector<std::string>{};
}

std::vector<std::string> configurations(std::string_view output) {
  auto listing = decode(output);
  return listing ? pick(listing->project, listing->workspace, &Container::configurations) : std::vector<std::string>{};
}

ProjectListing listing(std::string_view output) {
  auto decoded = decode(output);  // once for both lists
  if (!decoded) return {};
  return ProjectListing{pick(decoded->workspace, decoded->project, &Container::schemes),
                        pick(decoded->project, decoded->workspace, &Container::configurations)};
}

}  // namespace corvale::SchemeListParser
