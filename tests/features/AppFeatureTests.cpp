#include "AppFeatureHarness.h"

#include "features/MinimumVersionStore.h"
#include "support/AppInfo.h"
#include "support/LogStore.h"

#include <fstream>
#include <gtest/gtest.h>

namespace corvale::testing {
namespace {

using AF = AppFeature;
using PF = ProjectFeature;

std::vector<Project> saved(const AF::State& state) { return state.savedProjects.get().elements(); }

// What a fresh launch would read from projects.json.
std::vector<Project> savedOnDisk(AppHarness& h) {
  SharedRegistry fresh;
  return AF::State::make(fresh, h.deps.paths).savedProjects.get().elements();
}

AF::Action iconLookup(const UUID& id) { return AF::ProjectsAction{id, PF::LoadIcon{}}; }
AF::Action noIconFound(const UUID& id) { return AF::ProjectsAction{id, PF::IconLoaded{std::nullopt, std::nullopt}}; }

void writeLog(AppHarness& h, const UUID& id) { std::ofstream(LogStore::url(h.deps.paths, id)) << "line\n"; }

TEST(AppFeature, PickedProjectsAreAddedOncePerPathAndTheLastAddedIsSelected) {
  AppHarness h;
  Project old = AppHarness::project(9, "Old");
  auto initial = h.state({old});
  initial.selectedProjectID = old.id;
  initial.isImportingFile = true;
  auto store = h.store(initial);

  Project shop{.id = AppHarness::id(0), .name = "Shop", .path = "/Users/dev/Shop/Shop.xcodeproj", .configuration = "Debug"};
  // A folder URL's trailing slash is not part of the path; only the last extension goes from the name.
  Project tools{.id = AppHarness::id(1), .name = "My.Tools", .path = "/Users/dev/Tools/My.Tools.xcworkspace",
                .configuration = "Debug"};
  store->send(AF::ProjectsPicked{{"/Users/dev/Shop/Shop.xcodeproj", old.path, "/Users/dev/Tools/My.Tools.xcworkspace/",
                                  "/Users/dev/Shop/Shop.xcodeproj"}},
              [&](AF::State& s) {
                s.isImportingFile = false;
                s.projects.append(h.projectState(shop));
                s.projects.append(h.projectState(tools));
                s.selectedProjectID = tools.id;
              });
  store->receive(iconLookup(shop.id));
  store->receive(iconLookup(tools.id));
  store->receiveInAnyOrder({noIconFound(shop.id), noIconFound(tools.id)});
  EXPECT_EQ(saved(store->state()), (std::vector<Project>{old, shop, tools}));
  EXPECT_EQ(savedOnDisk(h), (std::vector<Project>{old, shop, tools}));

  // Only known paths: nothing is added, nothing is asked, the selection stays.
  store->send(AF::AddProjectTapped{}, [](AF::State& s) { s.isImportingFile = true; });
  store->send(AF::ProjectsPicked{{old.path, tools.path + "/"}}, [](AF::State& s) { s.isImportingFile = false; });
  store->finish();
  EXPECT_EQ(savedOnDisk(h), (std::vector<Project>{old, shop, tools}));
}

// A Mac compares names on disk as its file system does; one project reached through a linked folder is one project.
TEST(AppFeature, AProjectPickedAgainThroughALinkedFolderIsNotAddedTwice) {
  AppHarness h;
  const auto work = h.home.folder("work");
  h.home.folder("work/Shop.xcodeproj");
  std::filesystem::create_directory_symlink(work, h.home / "linked");
  auto store = h.store(h.state({}));

  Project shop{.id = AppHarness::id(0), .name = "Shop", .path = (work / "Shop.xcodeproj").string(), .configuration = "Debug"};
  store->send(AF::ProjectsPicked{{shop.path, h.home / "linked/Shop.xcodeproj", h.home / "linked/../work/Shop.xcodeproj/"}},
              [&](AF::State& s) {
                s.projects.append(h.projectState(shop));
                s.selectedProjectID = shop.id;
              });
  store->receive(iconLookup(shop.id));
  store->receive(noIconFound(shop.id));
  // A path that leads nowhere is told apart by its text alone.
  Project gone{.id = AppHarness::id(1), .name = "Shop", .path = (h.home / "gone/Shop.xcodeproj").string(), .configuration = "Debug"};
  store->send(AF::ProjectsPicked{{gone.path, gone.path}}, [&](AF::State& s) {
    s.projects.append(h.projectState(gone));
    s.selectedProjectID = gone.id;
  });
  store->receive(iconLookup(gone.id));
  store->receive(noIconFound(gone.id));
  store->finish();
  EXPECT_EQ(savedOnDisk(h), (std::vector<Project>{shop, gone}));
}

TEST(AppFeature, RemovingAProjectForgetsItDeletesItsLogAndMovesTheSelectionOnlyWhenItWasSelected) {
  Project a = AppHarness::project(1, "A"), b = AppHarness::project(2, "B"), c = AppHarness::project(3, "C");
  struct Case {
    std::vector<Project> projects;
    UUID selected;
    UUID removed;
    std::optional<UUID> selectedAfter;
  } cases[] = {
      {{a, b, c}, b.id, b.id, a.id},  // the first remaining
      {{a, b, c}, a.id, a.id, b.id},
      {{a, b, c}, a.id, c.id, a.id},  // not the selected one: the selection stays
      {{a}, a.id, a.id, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.removed.uuidString());
    AppHarness h;
    auto initial = h.state(c.projects);
    initial.selectedProjectID = c.selected;
    for (const auto& project : c.projects) writeLog(h, project.id);
    auto store = h.store(initial);

    store->send(AF::RemoveProject{c.removed}, [&](AF::State& s) {
      s.projects.remove(c.removed);
      s.selectedProjectID = c.selectedAfter;
    });
    store->finish();
    std::vector<Project> remaining;
    for (const auto& project : c.projects)
      if (project.id != c.removed) remaining.push_back(project);
    EXPECT_EQ(saved(store->state()), remaining);
    EXPECT_EQ(savedOnDisk(h), remaining);
    for (const auto& project : c.projects)
      EXPECT_EQ(std::filesystem::exists(LogStore::url(h.deps.paths, project.id)), project.id != c.removed);
  }
}

TEST(AppFeature, ARemovedProjectsEffectsAreCancelledAndItsLaterActionsAreDropped) {
  AppHarness h;
  Project a = AppHarness::project(1, "A"), b = AppHarness::project(2, "B");
  writeLog(h, a.id);
  auto store = h.store(h.state({a, b}));

  // The console's refresh runs on the clock until something cancels it.
  store->send(AF::ProjectsAction{a.id, PF::SetLogExpanded{true}}, [](AF::State& s) { s.projects[0].isLogExpanded = true; });
  store->receive(AF::ProjectsAction{a.id, PF::LogTailLoaded{"line\n"}}, [](AF::State& s) { s.projects[0].logTail = "line\n"; });

  store->send(AF::RemoveProject{a.id}, [&](AF::State& s) { s.projects.remove(a.id); });
  store->send(AF::ProjectsAction{a.id, PF::SetLogExpanded{true}});
  store->send(AF::ProjectsAction{a.id, PF::DelegateAction{{PF::Delegate::ConfigChanged{a}}}});
  store->finish();  // fails while the refresh still runs
  EXPECT_EQ(saved(store->state()), std::vector<Project>{b});
  EXPECT_FALSE(std::filesystem::exists(LogStore::url(h.deps.paths, a.id)));
}

TEST(AppFeature, AProjectsReportRewritesItsSavedEntryInPlace) {
  AppHarness h;
  Project a = AppHarness::project(1, "A"), b = AppHarness::project(2, "B");
  auto store = h.store(h.state({a, b}));

  store->send(AF::ProjectsAction{a.id, PF::SchemeSelected{"A-Mac"}}, [](AF::State& s) { s.projects[0].project.scheme = "A-Mac"; });
  a.scheme = "A-Mac";
  store->receive(AF::ProjectsAction{a.id, PF::DelegateAction{{PF::Delegate::ConfigChanged{a}}}});
  store->finish();
  EXPECT_EQ(saved(store->state()), (std::vector<Project>{a, b}));
  EXPECT_EQ(savedOnDisk(h), (std::vector<Project>{a, b}));
}

TEST(AppFeature, AFreshStoreReadsBackTheProjectsTheRootSaved) {
  AppHarness h;
  h.noSimulators();
  Project old = AppHarness::project(9, "Old");
  Project shop{.id = AppHarness::id(0), .name = "Shop", .path = "/Users/dev/Shop/Shop.xcodeproj", .configuration = "Debug"};
  Project tools{.id = AppHarness::id(1), .name = "Tools", .path = "/Users/dev/Tools/Tools.xcworkspace", .configuration = "Debug"};
  {
    auto store = h.store(h.state({old}));
    store->send(AF::ProjectsPicked{{shop.path, tools.path}}, [&](AF::State& s) {
      s.projects.append(h.projectState(shop));
      s.projects.append(h.projectState(tools));
      s.selectedProjectID = tools.id;
    });
    store->receive(iconLookup(shop.id));
    store->receive(iconLookup(tools.id));
    store->receiveInAnyOrder({noIconFound(shop.id), noIconFound(tools.id)});
    store->send(AF::ProjectsAction{tools.id, PF::SchemeSelected{"Tools-Mac"}},
                [](AF::State& s) { s.projects[2].project.scheme = "Tools-Mac"; });
    tools.scheme = "Tools-Mac";
    store->receive(AF::ProjectsAction{tools.id, PF::DelegateAction{{PF::Delegate::ConfigChanged{tools}}}});
    store->send(AF::RemoveProject{old.id}, [&](AF::State& s) {
      s.projects.remove(old.id);
    });
    store->finish();
  }

  // The next launch: a new registry reads projects.json, and the first appearance shows the same projects.
  Dependencies next = h.deps;
  next.shared = std::make_shared<SharedRegistry>(h.deps.defaults);
  TestStore<AppFeature> store(AF::State::make(*next.shared, next.paths), AppFeature(next), h.clock);
  store.send(AF::OnAppear{}, [&](AF::State& s) {
    s.projects.append(ProjectFeature::State::make(shop, *next.shared, next.paths));
    s.projects.append(ProjectFeature::State::make(tools, *next.shared, next.paths));
    s.selectedProjectID = shop.id;
    s.activeSheet = AF::ActiveSheet::onboarding;
  });
  EXPECT_EQ(saved(store.state()), (std::vector<Project>{shop, tools}));
  store.receive(iconLookup(shop.id));
  store.receive(iconLookup(tools.id));
  store.receiveInAnyOrder({noIconFound(shop.id), noIconFound(tools.id), AF::UpdateRequirementLoaded{std::nullopt},
                           AF::SimulatorsMonitored{}, AF::SimulatorFootprintsMeasured{}});
  store.finishSkippingInFlightEffects();
}

TEST(AppFeature, AnUnreadableProjectListIsSetAsideBeforeTheFirstWrite) {
  AppHarness h;
  std::ofstream(h.projectsFile()) << "[{\"id\": \"not a uuid\"";
  auto store = h.store(h.state());
  Project shop{.id = AppHarness::id(0), .name = "Shop", .path = "/Users/dev/Shop/Shop.xcodeproj", .configuration = "Debug"};

  store->send(AF::ProjectsPicked{{shop.path}}, [&](AF::State& s) {
    s.projects.append(h.projectState(shop));
    s.selectedProjectID = shop.id;
  });
  store->receive(iconLookup(shop.id));
  store->receive(noIconFound(shop.id));
  store->finish();
  std::ifstream aside(h.projectsFile().string() + ".unreadable");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "[{\"id\": \"not a uuid\"");
  EXPECT_EQ(savedOnDisk(h), std::vector<Project>{shop});
}

TEST(AppFeature, OnboardingAskingForAProjectClosesItsSheetAndOpensThePanel) {
  AppHarness h;
  h.answerUpdateChecks(AppHarness::manifest(AppInfo::version()));
  auto initial = h.state();
  initial.activeSheet = AF::ActiveSheet::onboarding;
  auto store = h.store(initial);

  store->send(AF::OnboardingAction{OnboardingFeature::AddFirstProjectTapped{}});
  store->receive(AF::OnboardingAction{OnboardingFeature::DelegateAction{OnboardingFeature::Delegate::addProjectRequested}});
  store->receive(AF::SheetDismissed{}, [](AF::State& s) { s.activeSheet.reset(); });
  store->receive(AF::UpdatesAction{UpdateFeature::LaunchCheck{}}, [](AF::State& s) { s.updates.isChecking = true; });
  store->receive(AF::AddProjectTapped{}, [](AF::State& s) { s.isImportingFile = true; });
  // Up to date: the launch check shows nothing.
  store->receive(AF::UpdatesAction{UpdateFeature::CheckResponse{AppHarness::manifest(AppInfo::version())}},
                 [](AF::State& s) { s.updates.isChecking = false; });
  store->finish();
  EXPECT_EQ(h.deps.defaults->boolValue("corvale.hasCompletedOnboarding"), true);
}

TEST(AppFeature, OnlyTheFirstCloseOfTheOnboardingSheetCompletesOnboardingAndStartsTheLaunchCheck) {
  struct Case {
    AF::ActiveSheet sheet;
    bool completed;
    bool launchCheck;
  } cases[] = {
      {AF::ActiveSheet::onboarding, false, true},
      {AF::ActiveSheet::onboarding, true, false},
      {AF::ActiveSheet::update, false, false},
  };
  const UpdateManifest newer = AppHarness::manifest("999.0");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.sheet)) + (c.completed ? " completed" : ""));
    AppHarness h;
    h.answerUpdateChecks(newer);
    auto initial = h.state();
    initial.activeSheet = c.sheet;
    initial.onboarding.hasCompleted.set(c.completed);
    auto store = h.store(initial);

    store->send(AF::OnboardingAction{OnboardingFeature::FinishTapped{}});
    store->receive(AF::OnboardingAction{OnboardingFeature::DelegateAction{OnboardingFeature::Delegate::finished}});
    store->receive(AF::SheetDismissed{}, [](AF::State& s) { s.activeSheet.reset(); });
    if (c.launchCheck) {
      // The launch check runs after onboarding and presents what it found, as no sheet shows any more.
      store->receive(AF::UpdatesAction{UpdateFeature::LaunchCheck{}}, [](AF::State& s) { s.updates.isChecking = true; });
      store->receive(AF::UpdatesAction{UpdateFeature::CheckResponse{newer}}, [&](AF::State& s) {
        s.updates.isChecking = false;
        s.updates.available = newer;
        s.activeSheet = AF::ActiveSheet::update;
      });
    }
    store->finish();
    EXPECT_EQ(store->state().onboarding.hasCompleted.get(), c.completed || c.sheet == AF::ActiveSheet::onboarding);
  }
}

TEST(AppFeature, AnUpdateFoundWhileOnboardingShowsWaitsButACheckAskedForReplacesTheSheet) {
  AppHarness h;
  const UpdateManifest newer = AppHarness::manifest("999.0");
  h.answerUpdateChecks(newer);
  auto initial = h.state();
  initial.activeSheet = AF::ActiveSheet::onboarding;
  auto store = h.store(initial);

  store->send(AF::UpdatesAction{UpdateFeature::LaunchCheck{}}, [](AF::State& s) { s.updates.isChecking = true; });
  store->receive(AF::UpdatesAction{UpdateFeature::CheckResponse{newer}}, [&](AF::State& s) {
    s.updates.isChecking = false;
    s.updates.available = newer;
  });
  store->send(AF::CheckForUpdatesTapped{});
  store->receive(AF::UpdatesAction{UpdateFeature::CheckTapped{}}, [](AF::State& s) {
    s.updates.isUserInitiated = true;
    s.updates.isChecking = true;
    s.updates.available.reset();
    s.activeSheet = AF::ActiveSheet::update;
  });
  store->receive(AF::UpdatesAction{UpdateFeature::CheckResponse{newer}}, [&](AF::State& s) {
    s.updates.isChecking = false;
    s.updates.available = newer;
  });
  store->send(AF::UpdatesAction{UpdateFeature::SkipTapped{}}, [](AF::State& s) { s.updates.available.reset(); });
  store->receive(AF::SheetDismissed{}, [](AF::State& s) { s.activeSheet.reset(); });
  EXPECT_EQ(store->state().updates.skippedVersion.get(), "999.0");

  // With no sheet showing, a found update presents its sheet.
  const UpdateManifest newest = AppHarness::manifest("1000.0");
  store->send(AF::UpdatesAction{UpdateFeature::CheckResponse{newest}}, [&](AF::State& s) {
    s.updates.available = newest;
    s.activeSheet = AF::ActiveSheet::update;
  });
  store->finish();
}

TEST(AppFeature, AFloorArrivingClosesTheSheetWithoutCompletingOnboarding) {
  AppHarness h;
  MinimumVersion floor{.version = "999.0", .issuedAt = 7};
  MinimumVersionStore::at(h.deps.paths).storeIfNewer(floor.version, floor.issuedAt);
  h.noSimulators();
  auto store = h.store(h.state());

  // The floor stored for this version is loaded at start-up, after the onboarding sheet came up.
  store->send(AF::OnAppear{}, [](AF::State& s) { s.activeSheet = AF::ActiveSheet::onboarding; });
  store->receiveInAnyOrder({AF::UpdateRequirementLoaded{floor}, AF::SimulatorsMonitored{}, AF::SimulatorFootprintsMeasured{}},
                           [&](AF::State& s) {
                             s.requiredUpdate = floor;
                             s.activeSheet.reset();
                           });
  EXPECT_FALSE(store->state().onboarding.hasCompleted.get());

  // A floor the running version meets lifts the pause.
  store->send(AF::UpdateRequirementLoaded{std::nullopt}, [](AF::State& s) { s.requiredUpdate.reset(); });
  store->finishSkippingInFlightEffects();
  EXPECT_FALSE(store->state().onboarding.hasCompleted.get());
}

TEST(AppFeature, TheFirstAppearanceBuildsTheSavedProjectsAndLaterOnesOnlyRefresh) {
  AppHarness h;
  Project a = AppHarness::project(1, "A"), b = AppHarness::project(2, "B");
  auto initial = h.state();
  initial.savedProjects.set(IdentifiedVector<Project>{a, b});
  auto polls = std::make_shared<std::atomic<int>>(0);
  h.deps.simulatorClient.list = [polls](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
    ++*polls;
    return std::vector<Simulator>{};
  };
  h.deps.slimClient.measure = [](const std::vector<std::string>&, std::stop_token) {
    return std::map<std::string, SimulatorFootprint>{};
  };
  h.answerUpdateChecks(AppHarness::manifest(AppInfo::version()));
  auto store = h.store(initial);
  std::vector<AF::Action> refreshed = {noIconFound(a.id), noIconFound(b.id), AF::UpdateRequirementLoaded{std::nullopt},
                                       AF::SimulatorsMonitored{}, AF::SimulatorFootprintsMeasured{}};

  store->send(AF::OnAppear{}, [&](AF::State& s) {
    s.projects.append(h.projectState(a));
    s.projects.append(h.projectState(b));
    s.selectedProjectID = a.id;
    s.activeSheet = AF::ActiveSheet::onboarding;
  });
  store->receive(iconLookup(a.id));
  store->receive(iconLookup(b.id));
  store->receiveInAnyOrder(refreshed);

  // Shown again: nothing is rebuilt (a project added meanwhile stays, none is doubled), the selection stays, and
  // the monitor starts over with a poll at once.
  store->send(AF::BindingAction{AF::Binding::selectedProjectID(b.id)}, [&](AF::State& s) { s.selectedProjectID = b.id; });
  store->send(AF::SheetDismissed{}, [](AF::State& s) { s.activeSheet.reset(); });
  store->receive(AF::UpdatesAction{UpdateFeature::LaunchCheck{}}, [](AF::State& s) { s.updates.isChecking = true; });
  store->receive(AF::UpdatesAction{UpdateFeature::CheckResponse{AppHarness::manifest(AppInfo::version())}},
                 [](AF::State& s) { s.updates.isChecking = false; });
  store->send(AF::OnAppear{});
  store->receive(iconLookup(a.id));
  store->receive(iconLookup(b.id));
  // Asked again, the update feature finds the last check too recent.
  store->receive(AF::UpdatesAction{UpdateFeature::LaunchCheck{}});
  store->receiveInAnyOrder(refreshed);
  EXPECT_EQ(polls->load(), 2);
  store->finishSkippingInFlightEffects();
}

}  // namespace
}  // namespace corvale::testing
