#pragma once

#include "features/ProjectFeature.h"
#include "support/TemporaryFolder.h"

#include <string>

namespace corvale::testing {

// Project states for presenter tests: shared values in a registry of their own under a temporary home.
struct ProjectStates {
  TemporaryFolder home;
  SharedRegistry registry;
  Paths paths = Paths::forHome(home.path());

  ProjectFeature::State make(const std::string& name, BuildPhase phase = BuildPhase::idle,
                             std::optional<std::string> destination = std::nullopt) {
    Project project;
    project.id = UUID::random();
    project.name = name;
    project.path = "/Users/dev/Apps/" + name + "/" + name + ".xcodeproj";
    project.configuration = "Debug";
    project.destinationUDID = std::move(destination);
    auto state = ProjectFeature::State::make(std::move(project), registry, paths);
    state.phase = phase;
    return state;
  }
};

inline BuildIssue issueOf(IssueSeverity severity, std::string message) {
  return BuildIssue{UUID::random(), severity, "/Users/dev/A.swift", 1, std::nullopt, std::move(message)};
}

}  // namespace corvale::testing
