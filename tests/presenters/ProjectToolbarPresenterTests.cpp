#include "presenters/ProjectToolbarPresenter.h"
#include "presenters/PresenterState.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::presenterState;
using Toolbar = ProjectToolbarPresenter;

TEST(ProjectToolbarPresenter, BuildStopAndArchiveFollowPhaseSchemeSlimmingAndTheFloor) {
  struct Case {
    const char* name;
    std::optional<std::string> scheme;
    BuildPhase phase;
    bool slimming;
    bool paused;
    bool stop, build, archive, resets;
  };
  std::vector<Case> cases = {
      {"ready", "Shop", BuildPhase::idle, false, false, false, true, true, true},
      {"no scheme", std::nullopt, BuildPhase::idle, false, false, false, false, false, true},
      {"empty scheme", "", BuildPhase::succeeded, false, false, false, false, false, true},
      {"memory change", "Shop", BuildPhase::idle, true, false, false, false, true, true},
      {"building", "Shop", BuildPhase::building, false, false, true, false, false, true},
      {"running", "Shop", BuildPhase::running, false, false, true, false, false, true},
      {"archiving", "Shop", BuildPhase::archiving, false, false, true, false, false, true},
      {"floor", "Shop", BuildPhase::failed, false, true, false, false, false, false},
      {"floor while building", "Shop", BuildPhase::building, false, true, true, false, false, false},
  };
  for (const auto& c : cases) {
    auto state = presenterState();
    state.project.scheme = c.scheme;
    state.phase = c.phase;
    state.isSlimming = c.slimming;
    auto toolbar = Toolbar::toolbar(state, c.paused);
    EXPECT_EQ(toolbar.showsStop, c.stop) << c.name;
    EXPECT_EQ(toolbar.buildEnabled, c.build) << c.name;
    EXPECT_EQ(toolbar.buildAndRunEnabled, c.build) << c.name;
    EXPECT_EQ(toolbar.archiveEnabled, c.archive) << c.name;
    ASSERT_EQ(toolbar.resetItems.size(), 6u);
    for (const auto& item : toolbar.resetItems) EXPECT_EQ(item.enabled, c.resets) << c.name;
  }
}

TEST(ProjectToolbarPresenter, ResetItemsInLadderOrder) {
  auto items = Toolbar::toolbar(presenterState(), false).resetItems;
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& item : items) shown.emplace_back(item.title, item.symbol);
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                       {"Resolve Packages", "arrow.down.circle"},
                       {"Clean Build Folder", "paintbrush"},
                       {"Clear DerivedData", "folder.badge.minus"},
                       {"Reset Package Caches", "shippingbox"},
                       {"Clear Global SPM Cache", "externaldrive.badge.minus"},
                       {"Kill Stuck Processes", "bolt.trianglebadge.exclamationmark"},
                   }));
}

TEST(ProjectToolbarPresenter, LogHeaderChevronProgressAndHint) {
  auto state = presenterState();
  auto header = Toolbar::logHeader(state);
  EXPECT_EQ(header, (Toolbar::LogHeader{"chevron.right", false, "Hidden while it runs \u2014 click to view output"}));
  state.isLogExpanded = true;
  state.phase = BuildPhase::building;
  EXPECT_EQ(Toolbar::logHeader(state), (Toolbar::LogHeader{"chevron.down", true, std::nullopt}));
}

TEST(ProjectToolbarPresenter, VersionSheetShowsTheStateTexts) {
  auto state = presenterState();
  state.marketingVersion = "2.1";
  state.buildNumber = "";
  EXPECT_EQ(Toolbar::versionSheet(state), (Toolbar::VersionSheet{"Shop", "2.1", ""}));
}

}  // namespace
}  // namespace corvale
