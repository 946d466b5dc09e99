#include "clients/BuildSettingsParserVersions.h"

namespace corvale::BuildSettingsParser {

namespace {

const std::string* setting(const Settings& settings, const std::string& name) {
  auto it = settings.find(name);
  return it == settings.end() ? nullptr : &it->second;
}

}  // namespace

Versions versions(std::string_view output) {
  auto all = entries(output);
  if (!all) return {};
  const Settings empty;
  const Settings* picked = all->empty() ? &empty : &all->front();
  for (const auto& settings : *all) {
    if (settings.contains("MARKETING_VERSION")) {
      picked = &settings;
      break;
    }
  }

  Versions result;
  if (const auto* marketing = setting(*picked, "MARKETING_VERSION")) result.marketing = *marketing;
  if (const auto* build = setting(*picked, "CURRENT_PROJECT_VERSION")) result.build = *build;
  if (const auto* infoPlist = setting(*picked, "INFOPLIST_FILE"); infoPlist && !infoPlist->empty()) {
    if (infoPlist->front() == '/') {
      result.infoPlistPath = *infoPlist;
    } else if (const auto* base = setting(*picked, "PROJECT_DIR") ? setting(*picked, "PROJECT_DIR")
                                                                   : setting(*picked, "SRCROOT")) {
      result.infoPlistPath = *base + "/" + *infoPlist;
    }
  }
  return result;
}

std::optional<std::string> projectFilePath(std::string_view output) {
  auto all = entries(output);
  if (!all || all->empty()) return std::nullopt;
  const Settings* picked = &all->front();
  for (const auto& settings : *all) {
    if (const auto* name = setting(settings, "FULL_PRODUCT_NAME"); name && name->ends_with(".app")) {
      picked = &settings;
      break;
    }
  }
  const auto* path = setting(*picked, "PROJECT_FILE_PATH");
  // Only an absolute path: the file found there gets rewritten, never one relative to our own folder.
  if (!path || !path->starts_with('/')) return std::nullopt;
  return *path;
}

}  // namespace corvale::BuildSettingsParser
