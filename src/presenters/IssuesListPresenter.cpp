/*
 * Maps each build issue to a list row and picks the placeholder shown when there are none.
 */
#include "presenters/IssuesListPresenter.h"

namespace corvale {

std::optional<IssuesListPresenter::Placeholder> IssuesListPresenter::placeholder(const ProjectFeature::State& state) {
  if (!state.issues.empty()) return std::nullopt;
  // Only a successful build calls an empty list clean; any other phase, failed included, prompts
  // the user to run a build.
  if (state.phase == BuildPhase::succeeded)
    return Placeholder{"No Issues", "checkmark.seal", "Build succeeded with no errors or warnings."};
  return Placeholder{"No Issues Yet", "list.bullet.rectangle", "Run a build to see errors and warnings here."};
}

IssuesListPresenter::Row IssuesListPresenter::row(const BuildIssue& issue) {
  // The tooltip stays empty, which means no tooltip, unless the issue has a file to open.
  return {issue.id, Palette::severityMark(issue.severity), issue.message, issue.location(),
          issue.filePath ? "Open in Xcode" : ""};
}

}  // namespace corvale
