#pragma once

// Stands in for the application root around one project feature: every project the feature reports through
// configChanged is saved into the shared saved list (projects.json), replacing the entry with its id or appended.

#include "ProjectFeatureHarness.h"

#include "support/StoragePaths.h"

#include <filesystem>

namespace corvale::testing {

struct ProjectRootDouble {
  using State = ProjectFeature::State;
  using Action = ProjectFeature::Action;

  ProjectFeature feature;

  Effect<Action> reduce(State& state, const Action& action) const {
    if (auto* report = std::get_if<ProjectFeature::DelegateAction>(&action))
      if (auto* changed = std::get_if<ProjectFeature::Delegate::ConfigChanged>(&report->delegate.value))
        state.allProjects.withLock([&](IdentifiedVector<Project>& projects) { projects.upsert(changed->project); });
    return feature.reduce(state, action);
  }
};

// A store whose reports reach projects.json under the harness's home; the storage folder exists, as the
// application creates it at launch.
inline std::unique_ptr<TestStore<ProjectRootDouble>> rootStore(ProjectHarness& harness, ProjectFeature::State initial) {
  std::filesystem::create_directories(StoragePaths{harness.deps.paths}.folder());
  return std::make_unique<TestStore<ProjectRootDouble>>(std::move(initial), ProjectRootDouble{ProjectFeature(harness.deps)},
                                                        harness.clock);
}

}  // namespace corvale::testing
