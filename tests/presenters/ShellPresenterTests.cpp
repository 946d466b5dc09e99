#include "presenters/BuildMenuPresenter.h"
#include "presenters/EmptyStatePresenter.h"
#include "presenters/ForcedUpdatePresenter.h"
#include "presenters/QuitConfirmation.h"

#include "ProjectStates.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::ProjectStates;

TEST(QuitConfirmation, AsksOnlyWhileProjectsAreBusy) {
  ProjectStates states;
  std::vector<ProjectFeature::State> projects;
  projects.push_back(states.make("Idle"));
  projects.push_back(states.make("Failed", BuildPhase::failed));
  EXPECT_EQ(QuitConfirmation::forProjects(projects), std::nullopt);
  EXPECT_EQ(QuitConfirmation::forProjects({}), std::nullopt);

  projects.push_back(states.make("Shop", BuildPhase::running));  // an attached console counts
  auto one = QuitConfirmation::forProjects(projects);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->message, "“Shop” is still building.");
  EXPECT_EQ(one->informativeText, "Quitting stops them and terminates the xcodebuild processes Corvale started.");
  EXPECT_EQ(one->buttons, (std::vector<std::string>{"Quit Anyway", "Cancel"}));

  projects.push_back(states.make("Two", BuildPhase::archiving));
  projects.push_back(states.make("Three", BuildPhase::resolvingPackages));
  EXPECT_EQ(QuitConfirmation::forProjects(projects)->message, "3 projects are still building.");
}

TEST(ForcedUpdatePresenter, MessageNamesBothVersions) {
  auto screen = ForcedUpdatePresentation::make("1.9.9", "2.0");
  EXPECT_EQ(screen.message,
            "This copy is 1.9.9. Corvale 2.0 or later is now required, so building is paused until you replace it.");
  EXPECT_EQ(screen.title, "Corvale needs updating");
}

TEST(EmptyStatePresenter, DescriptionDependsOnWhetherProjectsExist) {
  EXPECT_EQ(EmptyStatePresentation::make(false).description, "Add an Xcode project or workspace to start building.");
  EXPECT_EQ(EmptyStatePresentation::make(true).description, "Select a project from the sidebar.");
}

TEST(BuildMenuPresenter, ItemsShortcutsAndActions) {
  using Command = BuildMenuItem::Command;
  const auto& items = BuildMenuPresenter::items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].shortcut, "Ctrl+B");
  EXPECT_EQ(items[1].shortcut, "Ctrl+R");
  EXPECT_EQ(items[2].shortcut, "Ctrl+.");
  EXPECT_TRUE(items[3].dividerBefore);
  EXPECT_EQ(items[3].shortcut, "Shift+Ctrl+K");
  EXPECT_EQ(items[4].shortcut, "Alt+Ctrl+K");
  EXPECT_EQ(BuildMenuPresenter::action(Command::buildAndRun), ProjectFeature::Action(ProjectFeature::BuildAndRunTapped{}));
  EXPECT_EQ(BuildMenuPresenter::action(Command::clean), ProjectFeature::Action(ProjectFeature::ResetTapped{ResetKind::clean}));
  EXPECT_EQ(BuildMenuPresenter::action(Command::clearDerivedData),
            ProjectFeature::Action(ProjectFeature::ResetTapped{ResetKind::derivedData}));
  EXPECT_TRUE(BuildMenuPresenter::itemsEnabled(false));
  EXPECT_FALSE(BuildMenuPresenter::itemsEnabled(true));
}

}  // namespace
}  // namespace corvale
