/*
 * Derives the toolbar, the log header and the version sheet from one project state. The build,
 * archive and reset switches all go off while building is paused, but Stop follows only the phase.
 */
#include "presenters/ProjectToolbarPresenter.h"

namespace corvale {

ProjectToolbarPresenter::Toolbar ProjectToolbarPresenter::toolbar(const ProjectFeature::State& state,
                                                                  bool buildingPaused) {
  Toolbar toolbar;
  bool busy = isBusy(state.phase);
  toolbar.showsStop = busy;
  // Build and Build & Run share one switch, taken from the state's own canBuild rule.
  toolbar.buildEnabled = toolbar.buildAndRunEnabled = state.canBuild() && !buildingPaused;
  // A memory change does not hold back an archive: it never touches the simulator.
  const auto& scheme = state.project.scheme;
  // Archiving needs a non-empty scheme and a phase that is not busy.
  toolbar.archiveEnabled = !busy && scheme && !scheme->empty() && !buildingPaused;
  // Reset items follow the order of allResetKinds.
  for (auto kind : allResetKinds)
    toolbar.resetItems.push_back({kind, std::string(title(kind)), std::string(systemImage(kind)), !buildingPaused});
  return toolbar;
}

ProjectToolbarPresenter::LogHeader ProjectToolbarPresenter::logHeader(const ProjectFeature::State& state) {
  LogHeader header;
  header.chevronSymbol = state.isLogExpanded ? "chevron.down" : "chevron.right";
  header.showsProgress = isBusy(state.phase);
  if (!state.isLogExpanded) header.hint = "Hidden while it runs \u2014 click to view output";
  return header;
}

ProjectToolbarPresenter::VersionSheet ProjectToolbarPresenter::versionSheet(const ProjectFeature::State& state) {
  return {state.project.name, state.marketingVersion, state.buildNumber};
}

}  // namespace corvale
