#include "presenters/SidebarPresenter.h"

#include "ProjectStates.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::ProjectStates;

TEST(SidebarPresenter, BusyProjectsRiseInListOrderAndReturnToTheirPlace) {
  ProjectStates states;
  std::vector<ProjectFeature::State> projects;
  std::vector<UUID> ids;
  for (const char* name : {"One", "Two", "Three", "Four", "Five"}) {
    projects.push_back(states.make(name));
    ids.push_back(projects[projects.size() - 1].id());
  }
  projects[1].phase = BuildPhase::building;
  projects[3].phase = BuildPhase::archiving;
  EXPECT_EQ(SidebarPresenter::orderedProjectIDs(projects), (std::vector<UUID>{ids[1], ids[3], ids[0], ids[2], ids[4]}));

  projects[3].phase = BuildPhase::succeeded;
  EXPECT_EQ(SidebarPresenter::orderedProjectIDs(projects), (std::vector<UUID>{ids[1], ids[0], ids[2], ids[3], ids[4]}));

  // Every busy phase counts, none of the others does.
  for (BuildPhase phase : {BuildPhase::resolvingPackages, BuildPhase::installing, BuildPhase::launching,
                           BuildPhase::running}) {
    projects[4].phase = phase;
    EXPECT_EQ(SidebarPresenter::orderedProjectIDs(projects)[1], ids[4]) << caseName(phase);
  }
  for (BuildPhase phase : {BuildPhase::idle, BuildPhase::failed, BuildPhase::cancelled}) {
    projects[4].phase = phase;
    EXPECT_EQ(SidebarPresenter::orderedProjectIDs(projects).back(), ids[4]) << caseName(phase);
  }
}

TEST(SidebarPresenter, RowsShowDotBadgeAndCaption) {
  ProjectStates states;
  std::vector<ProjectFeature::State> projects;
  projects.push_back(states.make("Idle"));
  projects.push_back(states.make("Done", BuildPhase::succeeded));
  projects.push_back(states.make("Stopped", BuildPhase::cancelled));
  auto& stopped = projects[2];
  for (int i = 0; i < 12; ++i) stopped.issues.append(testing::issueOf(IssueSeverity::error, "e" + std::to_string(i)));
  auto& done = projects[1];
  done.issues.append(testing::issueOf(IssueSeverity::warning, "w"));
  done.issues.append(testing::issueOf(IssueSeverity::note, "n"));

  auto presentation = SidebarPresenter::present(projects, std::nullopt);
  ASSERT_EQ(presentation.rows.size(), 3u);
  EXPECT_EQ(presentation.rows[0].dotColour, std::nullopt);
  EXPECT_EQ(presentation.rows[1].dotColour, "green");
  EXPECT_EQ(presentation.rows[2].dotColour, "orange");
  EXPECT_EQ(presentation.rows[1].badge, std::nullopt);  // warnings and notes aren't counted
  EXPECT_EQ(presentation.rows[2].badge, "12");
  EXPECT_EQ(presentation.rows[0].caption, "Idle");      // the folder holding the project
  EXPECT_FALSE(presentation.canRemove);
  EXPECT_TRUE(SidebarPresenter::present(projects, projects[0].id()).canRemove);
  EXPECT_TRUE(SidebarPresenter::present({}, std::nullopt).rows.empty());
}

TEST(SidebarPresenter, CaptionIsTheSelectedSimulatorElseTheFolder) {
  ProjectStates states;
  auto project = states.make("Shop", BuildPhase::idle, "SIM-1");
  project.availableSimulators.append(Simulator{"SIM-1", "iPhone 16", "iOS 18.2", Simulator::State::booted, true});
  EXPECT_EQ(SidebarPresenter::caption(project), "iPhone 16");
  project.availableSimulators.remove("SIM-1");
  EXPECT_EQ(SidebarPresenter::caption(project), "Shop");

  const std::pair<const char*, const char*> folders[] = {
      {"/Users/me/Apps/Shop/Shop.xcodeproj", "Shop"},
      {"/Users/me/Apps/Shop/Shop.xcworkspace/", "Shop"},
      {"/Shop.xcodeproj", "/"},
      {"Shop.xcodeproj", ""},
  };
  for (auto [path, folder] : folders) {
    project.project.path = path;
    EXPECT_EQ(SidebarPresenter::caption(project), folder) << path;
  }
  project.project.destinationUDID = Project::macDestinationID;
  project.project.path = "/Users/me/Mac/Tool/Tool.xcodeproj";
  EXPECT_EQ(SidebarPresenter::caption(project), "Tool");
}

}  // namespace
}  // namespace corvale
