#pragma once

#include "features/ProjectFeature.h"

#include <optional>
#include <string>
#include <vector>

namespace corvale {

// What the quit question says while projects are busy; none when quitting needs no question.
struct QuitConfirmation {
  std::string message;
  std::string informativeText = "Quitting stops them and terminates the xcodebuild processes Corvale started.";
  std::vector<std::string> buttons = {"Quit Anyway", "Cancel"};  // the first one quits
  bool operator==(const QuitConfirmation&) const = default;

  static std::optional<QuitConfirmation> forProjects(const std::vector<ProjectFeature::State>& projects);
};

}  // namespace corvale
