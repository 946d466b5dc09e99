#pragma once

// The store a project's views hold: that project's ProjectFeature state and actions. In the app it is scoped
// from the root store (its actions reach the root as the project's element action); tests of a project view can
// make one straight from a Store<ProjectFeature>:
//   Store<ProjectFeature> store(state, feature, queue);
//   ProjectStore project = ProjectStore::of(store);

#include "features/ProjectFeature.h"
#include "views/ViewStore.h"

namespace corvale {

using ProjectStore = ViewStore<ProjectFeature::State, ProjectFeature::Action>;

}  // namespace corvale
