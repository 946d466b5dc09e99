/*
 * Turns project states into sidebar rows. orderedPositions puts busy projects first, and present
 * and orderedProjectIDs both walk that same order, so the ids and the rows line up. Each row takes
 * its caption from the selected simulator or the project's parent folder, a dot coloured by phase,
 * and an error badge.
 */
#include "presenters/SidebarPresenter.h"

#include "presenters/Palette.h"

#include <algorithm>

namespace corvale::SidebarPresenter {
namespace {

// The last component of a path the way the platform's path text does it: trailing slashes don't count, and
// the root folder is called "/".
std::string_view trimmed(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}
std::string_view lastComponent(std::string_view path) {
  path = trimmed(path);
  // The root's last component is "/" itself, not the empty text after its slash.
  if (path == "/") return path;
  auto slash = path.rfind('/');
  // "a/b/C.xcodeproj" gives "C.xcodeproj"; a path with no slash is returned whole.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
std::string_view withoutLastComponent(std::string_view path) {
  path = trimmed(path);
  auto slash = path.rfind('/');
  // A bare name has no parent, so it yields an empty view.
  if (slash == std::string_view::npos) return {};
  // "/C.xcodeproj" keeps "/" as its parent; "/x/y/C.xcodeproj" gives "/x/y".
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

namespace {
// Positions in the order the rows are shown.
std::vector<std::size_t> orderedPositions(const std::vector<ProjectFeature::State>& projects) {
  std::vector<std::size_t> positions;
  positions.reserve(projects.size());
  // Two passes keep list order within each group, so the partition is stable.
  for (std::size_t i = 0; i < projects.size(); ++i)
    if (isBusy(projects[i].phase)) positions.push_back(i);
  for (std::size_t i = 0; i < projects.size(); ++i)
    if (!isBusy(projects[i].phase)) positions.push_back(i);
  return positions;
}
}  // namespace

std::vector<UUID> orderedProjectIDs(const std::vector<ProjectFeature::State>& projects) {
  std::vector<UUID> ids;
  for (std::size_t position : orderedPositions(projects)) ids.push_back(projects[position].id());
  return ids;
}

std::string caption(const ProjectFeature::State& project) {
  if (auto simulator = project.selectedSimulator()) return simulator->name;
  // For "/work/App/App.xcodeproj" the caption is "App"; a bare file name gives an empty caption.
  return std::string(lastComponent(withoutLastComponent(project.project.path)));
}

int errorCount(const ProjectFeature::State& project) {
  return static_cast<int>(std::count_if(project.issues.begin(), project.issues.end(),
                                        [](const BuildIssue& issue) { return issue.severity == IssueSeverity::error; }));
}

SidebarPresentation present(const std::vector<ProjectFeature::State>& projects,
                            const std::optional<UUID>& selectedProjectID) {
  SidebarPresentation presentation;
  presentation.selectedProjectID = selectedProjectID;
  presentation.canRemove = selectedProjectID.has_value();
  presentation.rows.reserve(projects.size());
  for (std::size_t position : orderedPositions(projects)) {
    const ProjectFeature::State* project = &projects[position];
    SidebarRowPresentation row;
    row.id = project->id();
    row.name = project->project.name;
    row.caption = caption(*project);
    // Idle rows get no dot at all, rather than a gray one.
    if (project->phase != BuildPhase::idle) row.dotColour = std::string(Palette::phaseColour(project->phase));
    if (int errors = errorCount(*project); errors > 0) row.badge = std::to_string(errors);
    row.iconImageData = project->iconImageData;
    presentation.rows.push_back(std::move(row));
  }
  return presentation;
}

}  // namespace corvale::SidebarPresenter
