#pragma once

// The root store as views hold it, and the stores scoped from it:
//   RootStore root = RootStore::of(app.store());
//   ProjectStore project = projectStore(root, id);   // actions arrive at the root as the project's element action

#include "features/AppFeature.h"
#include "views/ProjectStore.h"
#include "views/ViewStore.h"

namespace corvale {

using RootStore = ViewStore<AppFeature::State, AppFeature::Action>;

inline ProjectStore projectStore(const RootStore& root, const UUID& id) {
  return root.scope<ProjectFeature::State, ProjectFeature::Action>(
      [id](const AppFeature::State& state) -> const ProjectFeature::State* { return state.projects.find(id); },
      [id](const ProjectFeature::Action& action) -> AppFeature::Action {
        return AppFeature::ProjectsAction{id, action};
      });
}

}  // namespace corvale
