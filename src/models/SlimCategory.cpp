/*
 * Loads the slimming catalogue and works out from it which simulator services to switch off or
 * back on. The embedded slimCatalogueJSON text is parsed on first use into one function-local
 * static, which all, allLabels and keptLabels share. labelsToDisable starts from every catalogue
 * label and removes those of the kept categories and the needs. serviceChanges compares that
 * wanted set with the labels currently disabled, as read by parseDisabledServices.
 * parseSucceededLabels picks labels out of output lines that start with a prefix.
 */
#include "models/SlimCategory.h"

#include "SlimCatalogueData.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

namespace corvale {

namespace {

// Holds the categories in file order, the union of their labels, and each need's kept labels
// indexed by the need's enumerator value.
struct Catalogue {
  std::vector<SlimCategory> categories;
  std::set<std::string> labels;
  std::array<std::vector<std::string>, allSlimNeeds.size()> keptLabelsByNeed;
};

const Catalogue& catalogue() {
  // The language runs this initializer once, even when the first calls happen at the same time. A
  // missing key or a wrong type throws out of that first call, and the initialization is then
  // retried on the next call.
  static const Catalogue instance = [] {
    Catalogue built;
    auto json = nlohmann::json::parse(slimCatalogueJSON);
    for (const auto& entry : json.at("categories")) {
      SlimCategory category{entry.at("id").get<std::string>(), entry.at("name").get<std::string>(),
                            entry.at("downside").get<std::string>(), entry.at("approximateMegabytes").get<int>(),
                            entry.at("labels").get<std::vector<std::string>>()};
      // A label listed under two categories collapses into one entry here.
      built.labels.insert(category.labels.begin(), category.labels.end());
      built.categories.push_back(std::move(category));
    }
    const auto& kept = json.at("keptLabelsByNeed");
    // Every need must have an entry under its raw name, or at() throws. Keys that no need names
    // are ignored.
    for (auto need : allSlimNeeds)
      built.keptLabelsByNeed[static_cast<std::size_t>(need)] =
          kept.at(std::string(rawValue(need))).get<std::vector<std::string>>();
    return built;
  }();
  return instance;
}

// Empty lines are never passed on, including the empty text after a trailing newline. A '\r'
// before the '\n' stays part of the line.
void splitLines(std::string_view text, auto&& onLine) {
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty()) onLine(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string_view trimBlanksAndTabs(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t");
  // For example, " \tfoo  " gives "foo", and text made only of blanks and tabs gives an empty
  // view.
  return text.substr(first, last - first + 1);
}

}  // namespace

const std::vector<std::string>& keptLabels(SlimNeed need) {
  return catalogue().keptLabelsByNeed[static_cast<std::size_t>(need)];
}

const std::vector<SlimCategory>& SlimCategory::all() { return catalogue().categories; }

const std::set<std::string>& SlimCategory::allLabels() { return catalogue().labels; }

std::set<std::string> SlimCategory::labelsToDisable(const std::set<std::string>& keptCategoryIDs,
                                                    const std::set<SlimNeed>& needs) {
  auto labels = allLabels();
  // Only catalogue categories are checked, so kept ids that name no category have no effect.
  for (const auto& category : all())
    if (keptCategoryIDs.contains(category.id))
      for (const auto& label : category.labels) labels.erase(label);
  for (auto need : needs)
    for (const auto& label : keptLabels(need)) labels.erase(label);
  return labels;
}

void to_json(nlohmann::json& json, const SlimCategory& category) {
  json = {{"id", category.id},
          {"name", category.name},
          {"downside", category.downside},
          {"approximateMegabytes", category.approximateMegabytes},
          {"labels", category.labels}};
}

// Example: with current {a, b} and wanted {b, c}, all three in the catalogue, toDisable is {c} and
// toEnable is {a}. Labels outside the catalogue never appear in either list.
ServiceChanges serviceChanges(const std::set<std::string>& current, const std::set<std::string>& wanted) {
  const auto& catalogueLabels = SlimCategory::allLabels();
  ServiceChanges changes;
  // std::set iterates in byte order, which is code-point order for UTF-8: both lists come out sorted.
  for (const auto& label : wanted)
    if (!current.contains(label) && catalogueLabels.contains(label)) changes.toDisable.push_back(label);
  for (const auto& label : current)
    if (catalogueLabels.contains(label) && !wanted.contains(label)) changes.toEnable.push_back(label);
  return changes;
}

std::set<std::string> parseDisabledServices(std::string_view output) {
  std::set<std::string> labels;
  splitLines(output, [&](std::string_view line) {
    auto open = line.find('"');
    if (open == std::string_view::npos) return;
    auto close = line.find('"', open + 1);
    if (close == std::string_view::npos) return;
    // The arrow is searched for only after the closing quote, and the label is the text between
    // the first two quotes. So `"svc" => disabled` adds svc, while `"svc" => enabled` adds
    // nothing.
    auto arrow = line.find("=>", close);
    if (arrow == std::string_view::npos) return;
    auto value = trimBlanksAndTabs(line.substr(arrow + 2));
    // A value that starts with "true" counts as disabled as well.
    if (value.starts_with("disabled") || value.starts_with("true"))
      labels.emplace(line.substr(open + 1, close - open - 1));
  });
  return labels;
}

std::set<std::string> parseSucceededLabels(std::string_view output, std::string_view prefix) {
  std::set<std::string> labels;
  splitLines(output, [&](std::string_view line) {
    auto trimmed = trimBlanksAndTabs(line);
    // The trimmed line must be longer than the prefix, and the label is the rest of it. With
    // prefix "ok ", the line "  ok foo" gives "foo", and "ok " alone gives nothing.
    if (trimmed.starts_with(prefix) && trimmed.size() > prefix.size()) labels.emplace(trimmed.substr(prefix.size()));
  });
  return labels;
}

}  // namespace corvale
