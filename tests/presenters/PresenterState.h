#pragma once

// A project state whose shared values belong to no registry, for presenter tables.

#include "features/ProjectFeature.h"

namespace corvale::testing {

inline Project presenterProject(std::string name = "Shop") {
  Project project;
  project.id = UUID::random();
  project.name = std::move(name);
  project.path = "/Users/dev/" + project.name + "/" + project.name + ".xcodeproj";
  project.scheme = project.name;
  project.configuration = "Debug";
  return project;
}

inline ProjectFeature::State presenterState(Project project = presenterProject()) {
  return ProjectFeature::State{
      .project = std::move(project),
      .allProjects = Shared<IdentifiedVector<Project>>::detached({}),
      .projectIcons = Shared<ProjectIcons>::detached({}),
      .slimSettings = Shared<SlimSettings>::detached({}),
      .slimStatus = Shared<SlimStatusMap>::detached({}),
  };
}

inline Simulator simulator(std::string id, std::string name, std::string runtime,
                           Simulator::State state = Simulator::State::shutdown) {
  return Simulator{std::move(id), std::move(name), std::move(runtime), state, true};
}

}  // namespace corvale::testing
