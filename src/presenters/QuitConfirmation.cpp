/*
 * Builds the quit question from the busy projects, or gives none when no project is busy.
 */
#include "presenters/QuitConfirmation.h"

namespace corvale {

std::optional<QuitConfirmation> QuitConfirmation::forProjects(const std::vector<ProjectFeature::State>& projects) {
  std::vector<std::string> busy;
  for (const auto& project : projects)
    if (isBusy(project.phase)) busy.push_back(project.project.name);
  if (busy.empty()) return std::nullopt;
  QuitConfirmation confirmation;
  // A single busy project is named in quotes; two or more are counted instead, e.g. "3 projects
  // are still building."
  confirmation.message = busy.size() == 1 ? "“" + busy.front() + "” is still building."
                                          : std::to_string(busy.size()) + " projects are still building.";
  return confirmation;
}

}  // namespace corvale
