#include "clients/BuildSettingsParser.h"

#include "runtime/OutsideJson.h"

namespace corvale::BuildSettingsParser {

namespace {

const std::string* setting(const Settings& settings, const std::string& name) {
  auto it = settings.find(name);
  return it == settings.end() ? nullptr : &it->second;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A folder path with one more component, as path text ("/a/b/" and "/a/b" both give "/a/b/X.app").
std::string appendingComponent(std::string folder, const std::string& component) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/") folder += '/';
  return folder + component;
}

}  // namespace

std::optional<std::vector<Settings>> entries(std::string_view output) {
  auto payload = parseOutsideJsonDocument(output);
  if (!payload || !payload->is_array()) return std::nullopt;
  std::vector<Settings> result;
  result.reserve(payload->size());
  for (const auto& entry : *payload) {
    if (!entry.is_object()) return std::nullopt;
    auto settings = entry.find("buildSettings");
    if (settings == entry.end() || !settings->is_object()) return std::nullopt;
    Settings decoded;
    for (const auto& [name, value] : settings->items()) {
      if (!value.is_string()) return std::nullopt;
      decoded.emplace(name, value.get<std::string>());
    }
    result.push_back(std::move(decoded));
  }
  return result;
}

std::optional<Settings> productSettings(std::string_view output) {
  auto all = entries(output);
  if (!all || all->empty()) return std::nullopt;
  for (auto& settings : *all) {
    if (const auto* name = setting(settings, "FULL_PRODUCT_NAME"); name && endsWith(*name, ".app"))
      return std::move(settings);
  }
  return std::move(all->front());
}

std::optional<AppProduct> product(std::string_view output) {
  const auto picked = productSettings(output);
  if (!picked) return std::nullopt;
  const auto* buildDir = setting(*picked, "TARGET_BUILD_DIR");
  const auto* productName = setting(*picked, "FULL_PRODUCT_NAME");
  const auto* bundleIdentifier = setting(*picked, "PRODUCT_BUNDLE_IDENTIFIER");
  if (!buildDir || !productName || !bundleIdentifier) return std::nullopt;

  AppProduct product{appendingComponent(*buildDir, *productName), *bundleIdentifier, std::nullopt};
  if (const auto* entitlements = setting(*picked, "CODE_SIGN_ENTITLEMENTS"); entitlements && !entitlements->empty()) {
    if (entitlements->front() == '/') {
      product.entitlementsPath = *entitlements;
    } else if (const auto* base = setting(*picked, "SRCROOT") ? setting(*picked, "SRCROOT") : setting(*picked, "PROJECT_DIR")) {
      product.entitlementsPath = *base + "/" + *entitlements;
    }
  }
  return product;
}

}  // namespace corvale::BuildSettingsParser
