#include "presenters/ProjectDetailPresenter.h"
#include "presenters/PresenterState.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::presenterProject;
using testing::presenterState;
using Item = ProjectDetailPresenter::PickerItem;

TEST(ProjectDetailPresenter, SchemePickerKeepsARememberedSchemeAndShowsWhyTheListIsEmpty) {
  struct Case {
    const char* name;
    std::optional<std::string> scheme;
    std::vector<std::string> available;
    bool loading;
    std::vector<Item> items;
    std::string selected;
  };
  std::vector<Case> cases = {
      {"never listed, listing runs", std::nullopt, {}, true, {{"Loading…", ""}}, ""},
      {"listing found nothing", std::nullopt, {}, false, {{"No schemes", ""}}, ""},
      {"remembered before the listing", "Shop", {}, true, {{"Loading…", ""}, {"Shop", "Shop"}}, "Shop"},
      {"remembered, gone from the list", "Old", {"Shop", "Kit"}, false, {{"Old", "Old"}, {"Shop", "Shop"}, {"Kit", "Kit"}}, "Old"},
      {"listed", "Kit", {"Shop", "Kit"}, false, {{"Shop", "Shop"}, {"Kit", "Kit"}}, "Kit"},
      {"empty scheme is none", "", {"Shop"}, false, {{"Shop", "Shop"}}, ""},
  };
  for (const auto& c : cases) {
    auto state = presenterState();
    state.project.scheme = c.scheme;
    state.availableSchemes = c.available;
    state.isLoadingMetadata = c.loading;
    auto header = ProjectDetailPresenter::header(state);
    EXPECT_EQ(header.scheme.items, c.items) << c.name;
    EXPECT_EQ(header.scheme.selectedTag, c.selected) << c.name;
  }
}

TEST(ProjectDetailPresenter, ConfigurationPickerOffersDefaultsAndAnUnlistedChoiceFirst) {
  struct Case {
    std::string configuration;
    std::vector<std::string> available;
    std::vector<Item> items;
  };
  std::vector<Case> cases = {
      {"Debug", {}, {{"Debug", "Debug"}, {"Release", "Release"}}},
      {"Staging", {}, {{"Staging", "Staging"}, {"Debug", "Debug"}, {"Release", "Release"}}},
      {"", {}, {{"", ""}, {"Debug", "Debug"}, {"Release", "Release"}}},
      {"Beta", {"Debug", "Beta"}, {{"Debug", "Debug"}, {"Beta", "Beta"}}},
  };
  for (const auto& c : cases) {
    auto state = presenterState();
    state.project.configuration = c.configuration;
    state.availableConfigurations = c.available;
    auto header = ProjectDetailPresenter::header(state);
    EXPECT_EQ(header.configuration.items, c.items) << c.configuration;
    EXPECT_EQ(header.configuration.selectedTag, c.configuration);
  }
}

TEST(ProjectDetailPresenter, HeaderTitleAttachAndRefresh) {
  auto state = presenterState();
  auto header = ProjectDetailPresenter::header(state);
  EXPECT_EQ(header.title, "Shop");
  EXPECT_EQ(header.subtitle, "/Users/dev/Shop/Shop.xcodeproj");
  EXPECT_TRUE(header.attachChecked) << "absent counts as attached";
  EXPECT_TRUE(header.refreshEnabled);

  state.project.attachOnRun = false;
  state.isLoadingMetadata = true;
  header = ProjectDetailPresenter::header(state);
  EXPECT_FALSE(header.attachChecked);
  EXPECT_FALSE(header.refreshEnabled);
}

TEST(ProjectDetailPresenter, ResetDialogNamesThePendingStep) {
  auto state = presenterState();
  EXPECT_FALSE(ProjectDetailPresenter::resetDialog(state));
  state.pendingReset = ResetKind::spmCache;
  auto dialog = ProjectDetailPresenter::resetDialog(state);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title, "Clear Global SPM Cache");
  EXPECT_EQ(dialog->message, "Delete the global ~/Library SwiftPM cache. Affects ALL projects.");
  state.pendingReset = ResetKind::resolve;
  EXPECT_EQ(ProjectDetailPresenter::resetDialog(state)->message,
            "xcodebuild -resolvePackageDependencies \u2014 fetch Swift packages. No Xcode needed.");
}

TEST(ProjectDetailPresenter, ConflictAppsAreTheOtherProjectsOnTheDestinationInSavedOrder) {
  auto state = presenterState();
  state.project.destinationUDID = "SIM-1";
  auto other = [](std::string name, std::optional<std::string> destination) {
    Project project = presenterProject(std::move(name));
    project.destinationUDID = std::move(destination);
    return project;
  };
  Project b = other("B", "SIM-1"), a = other("A", "SIM-1"), mac = other("Mac", Project::macDestinationID);
  Project lower = other("Lower", "sim-1"), none = other("None", std::nullopt);
  state.allProjects.set({b, state.project, lower, none, a, mac});
  state.projectIcons.set({{a.id, Bytes{1, 2, 3}}});

  auto apps = ProjectDetailPresenter::conflictApps(state, "SIM-1");
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0], (ProjectDetailPresenter::ConflictApp{b.id, "B", std::nullopt}));
  EXPECT_EQ(apps[1], (ProjectDetailPresenter::ConflictApp{a.id, "A", Bytes{1, 2, 3}}));
  EXPECT_EQ(ProjectDetailPresenter::conflictApps(state, Project::macDestinationID).size(), 1u);
  EXPECT_TRUE(ProjectDetailPresenter::conflictApps(state, "SIM-2").empty());
}

TEST(ProjectDetailPresenter, CanSlimOnlyAnIdleModernSelectedSimulator) {
  struct Case {
    const char* name;
    std::string destination;
    std::string runtime;
    BuildPhase phase;
    bool slimming;
    bool expected;
  };
  std::vector<Case> cases = {
      {"iOS 18 idle", "SIM", "iOS 18.2", BuildPhase::idle, false, true},
      {"after a failure", "SIM", "iOS 26.0", BuildPhase::failed, false, true},
      {"iOS 17", "SIM", "iOS 17.5", BuildPhase::idle, false, false},
      {"no version", "SIM", "iOS beta", BuildPhase::idle, false, false},
      {"slimming", "SIM", "iOS 18.2", BuildPhase::idle, true, false},
      {"building", "SIM", "iOS 18.2", BuildPhase::building, false, false},
      {"running", "SIM", "iOS 18.2", BuildPhase::running, false, false},
      {"archiving", "SIM", "iOS 18.2", BuildPhase::archiving, false, false},
      {"device", "DEV", "iOS 18.2", BuildPhase::idle, false, false},
      {"mac", Project::macDestinationID, "iOS 18.2", BuildPhase::idle, false, false},
  };
  for (const auto& c : cases) {
    auto state = presenterState();
    state.availableSimulators.append(testing::simulator("SIM", "iPhone 16", c.runtime));
    state.availableDevices.append(Device{"DEV", "Phone", "iOS 18.2"});
    state.project.destinationUDID = c.destination;
    state.phase = c.phase;
    state.isSlimming = c.slimming;
    EXPECT_EQ(ProjectDetailPresenter::canSlim(state), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace corvale
