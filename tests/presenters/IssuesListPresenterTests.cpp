/*
 * Tests IssuesListPresenter. The placeholder for an empty issue list depends on the build phase.
 * Each BuildIssue maps to a row with a severity mark, a short location and a tooltip.
 */
#include "presenters/IssuesListPresenter.h"
#include "presenters/PresenterState.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::presenterState;

TEST(IssuesListPresenter, PlaceholderReadsNoIssuesOnlyAfterASuccess) {
  // Every phase other than succeeded gives the same "No Issues Yet" placeholder.
  for (auto phase : {BuildPhase::idle, BuildPhase::building, BuildPhase::failed, BuildPhase::cancelled}) {
    auto state = presenterState();
    state.phase = phase;
    EXPECT_EQ(IssuesListPresenter::placeholder(state),
              (IssuesListPresenter::Placeholder{"No Issues Yet", "list.bullet.rectangle",
                                                "Run a build to see errors and warnings here."}));
  }
  auto state = presenterState();
  state.phase = BuildPhase::succeeded;
  EXPECT_EQ(IssuesListPresenter::placeholder(state)->title, "No Issues");
  EXPECT_EQ(IssuesListPresenter::placeholder(state)->symbol, "checkmark.seal");
  state.issues.append(BuildIssue{UUID::random(), IssueSeverity::note, std::nullopt, std::nullopt, std::nullopt, "n"});
  // Any issue, even a note, removes the placeholder.
  EXPECT_FALSE(IssuesListPresenter::placeholder(state));
}

TEST(IssuesListPresenter, RowMarksLocationAndTooltip) {
  struct Case {
    IssueSeverity severity;
    std::optional<std::string> path;
    std::optional<std::int64_t> line, column;
    SymbolMark mark;
    std::optional<std::string> location;
    std::string tooltip;
  };
  // The location is the file name plus the line, with the column added only after a line, so a
  // column without a line is dropped. With no path there is no location, and the tooltip is empty.
  std::vector<Case> cases = {
      {IssueSeverity::error, "/p/Sources/App.swift", 12, 5, {"xmark.octagon.fill", "red"}, "App.swift:12:5", "Open in Xcode"},
      {IssueSeverity::warning, "/p/Sources/App.swift", 12, std::nullopt, {"exclamationmark.triangle.fill", "yellow"}, "App.swift:12", "Open in Xcode"},
      {IssueSeverity::note, "/p/Sources/App.swift", std::nullopt, 5, {"info.circle", "gray"}, "App.swift", "Open in Xcode"},
      {IssueSeverity::error, std::nullopt, 12, 5, {"xmark.octagon.fill", "red"}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Each issue gets a fresh UUID, and the row must carry that same id.
    BuildIssue issue{UUID::random(), c.severity, c.path, c.line, c.column, "message"};
    auto row = IssuesListPresenter::row(issue);
    EXPECT_EQ(row.id, issue.id);
    EXPECT_EQ(row.mark, c.mark);
    EXPECT_EQ(row.message, "message");
    EXPECT_EQ(row.location, c.location);
    EXPECT_EQ(row.tooltip, c.tooltip);
  }
}

}  // namespace
}  // namespace corvale
