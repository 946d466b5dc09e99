#pragma once

// The main window's sheets: the onboarding and update sheets in window-modal dialogs, for the window's sheet seam;
// and the parts of the root store they show.
//   AppView::Environment env; env.sheet = rootSheets(workspace);
//   auto updates = updateStore(root);   // the update state the sheet and the settings' Updates tab show

#include "views/OnboardingView.h"
#include "views/SheetHost.h"
#include "views/UpdateView.h"
#include "views/Workspace.h"

namespace corvale {

SheetFactory rootSheets(Workspace workspace);

inline UpdateStore updateStore(const RootStore& root) {
  return root.scope<UpdateFeature::State, UpdateFeature::Action>(
      [](const AppFeature::State& state) { return &state.updates; },
      [](const UpdateFeature::Action& action) -> AppFeature::Action { return AppFeature::UpdatesAction{action}; });
}

inline OnboardingStore onboardingStore(const RootStore& root) {
  return root.scope<OnboardingFeature::State, OnboardingFeature::Action>(
      [](const AppFeature::State& state) { return &state.onboarding; },
      [](const OnboardingFeature::Action& action) -> AppFeature::Action { return AppFeature::OnboardingAction{action}; });
}

}  // namespace corvale
