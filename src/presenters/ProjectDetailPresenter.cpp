/*
 * Builds the detail pane's header pickers, the reset dialog, the list of other projects sharing a
 * destination, and the gate for slimming, each as a pure read of one ProjectFeature::State. Both
 * pickers carry the stored choice as selectedTag. When the loaded list lacks that choice, they add
 * it as an extra item, so the current selection always has a row to show.
 */
#include "presenters/ProjectDetailPresenter.h"

#include <algorithm>

namespace corvale {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

ProjectDetailPresenter::Header ProjectDetailPresenter::header(const ProjectFeature::State& state) {
  const Project& project = state.project;
  Header header;
  header.title = project.name;
  header.subtitle = project.path;

  // A remembered scheme stays offered while the listing loads or after it vanished from the project.
  std::string scheme = project.scheme.value_or("");
  // With no schemes listed, a placeholder with an empty tag heads the menu: "Loading…" while
  // metadata loads, else "No schemes". An unset scheme selects this placeholder through the empty
  // tag.
  if (state.availableSchemes.empty())
    header.scheme.items.push_back({state.isLoadingMetadata ? "Loading\u2026" : "No schemes", ""});
  // With saved scheme "App" and nothing loaded yet, the items are "Loading…" (tag "") then "App",
  // and "App" stays selected.
  if (!scheme.empty() && !contains(state.availableSchemes, scheme)) header.scheme.items.push_back({scheme, scheme});
  for (const auto& name : state.availableSchemes) header.scheme.items.push_back({name, name});
  header.scheme.selectedTag = scheme;

  // Configurations fall back to Debug and Release until the project reports its own.
  std::vector<std::string> offered = state.availableConfigurations.empty()
                                         ? std::vector<std::string>{"Debug", "Release"}
                                         : state.availableConfigurations;
  if (!contains(offered, project.configuration))
    header.configuration.items.push_back({project.configuration, project.configuration});
  for (const auto& name : offered) header.configuration.items.push_back({name, name});
  header.configuration.selectedTag = project.configuration;

  // An unset attach preference reads as on.
  header.attachChecked = project.attachOnRun.value_or(true);
  header.refreshEnabled = !state.isLoadingMetadata;
  return header;
}

std::optional<ProjectDetailPresenter::ResetDialog> ProjectDetailPresenter::resetDialog(
    const ProjectFeature::State& state) {
  if (!state.pendingReset) return std::nullopt;
  ResetKind kind = *state.pendingReset;
  return ResetDialog{kind, std::string(title(kind)), std::string(help(kind))};
}

std::vector<ProjectDetailPresenter::ConflictApp> ProjectDetailPresenter::conflictApps(
    const ProjectFeature::State& state, const std::string& destinationID) {
  std::vector<ConflictApp> apps;
  // The icons are fetched at most once, and only when some other project matches the destination.
  auto projects = state.allProjects.get();
  std::optional<ProjectIcons> icons;
  for (const auto& project : projects) {
    if (project.id == state.project.id || project.destinationUDID != destinationID) continue;
    if (!icons) icons = state.projectIcons.get();
    auto icon = icons->find(project.id);
    apps.push_back({project.id, project.name, icon == icons->end() ? std::nullopt : std::optional(icon->second)});
  }
  return apps;
}

bool ProjectDetailPresenter::canSlim(const ProjectFeature::State& state) {
  auto simulator = state.selectedSimulator();
  if (!simulator) return false;
  auto major = simulator->runtimeMajorVersion();
  // Needs a runtime major version of 18 or more, no slim already in progress, and a phase that
  // isBusy reports as not busy.
  return major && *major >= 18 && !state.isSlimming && !isBusy(state.phase);
}

}  // namespace corvale
