#pragma once

#include "models/SlimNeed.h"

#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// One group of switchable launchd services inside a simulator, with what switching it off costs and saves.
struct SlimCategory {
  std::string id;  // stable key kept in SlimSettings::keptCategoryIDs
  std::string name;
  std::string downside;
  int approximateMegabytes = 0;
  std::vector<std::string> labels;  // launchd labels, in catalogue order

  bool operator==(const SlimCategory&) const = default;

  // The catalogue, in display order; built once on first use from the checked-in data file.
  static const std::vector<SlimCategory>& all();
  // Every label of the catalogue (a label may stand in two categories).
  static const std::set<std::string>& allLabels();
  // The catalogue labels that must end up switched off: all of them, less those of the kept categories and those
  // the needs keep running. Ids that name no category are ignored.
  static std::set<std::string> labelsToDisable(const std::set<std::string>& keptCategoryIDs,
                                               const std::set<SlimNeed>& needs);
};

void to_json(nlohmann::json& json, const SlimCategory& category);

// What to change so a simulator ends up with `wanted` switched off, as far as the catalogue goes; both sorted.
struct ServiceChanges {
  std::vector<std::string> toDisable;
  std::vector<std::string> toEnable;
  bool operator==(const ServiceChanges&) const = default;
};

ServiceChanges serviceChanges(const std::set<std::string>& current, const std::set<std::string>& wanted);

// The labels that `launchctl print-disabled system` reports as disabled (lines `"label" => disabled`).
std::set<std::string> parseDisabledServices(std::string_view output);
// The labels named by the lines that start with `prefix` once trimmed of blanks and tabs.
std::set<std::string> parseSucceededLabels(std::string_view output, std::string_view prefix);

}  // namespace corvale
