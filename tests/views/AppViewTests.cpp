/*
 * Tests the main app view against a root store fixture and an injected environment that records
 * opened URLs, picker calls and quit requests instead of acting on them. Each test changes the
 * fixture's state and checks the widgets or the actions recorded in `fixture.sent()`, which
 * `count<T>` tallies by variant alternative. The cases cover the placeholder text, the project
 * detail pane, the open panel, sheet dismissal, the forced-update overlay and the simulator
 * footprint section.
 */
#include "views/AppView.h"
#include "views/ForcedUpdateView.h"
#include "views/SimulatorFootprintSection.h"

#include "support/AppInfo.h"
#include "support/RootFixture.h"
#include "support/ShownText.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::child;

struct AppViewTest : ::testing::Test {
  testing::RootFixture fixture;
  std::vector<std::string> opened;
  int pickerOpened = 0;
  // Keeps the completion the view handed to the picker, so a test can finish or cancel the pick
  // later, as a user would.
  ProjectPicker::Picked pendingPick;
  int quitRequests = 0;

  AppView::Environment environment() {
    AppView::Environment env;
    env.workspace = Workspace{[this](const std::string& url) { opened.push_back(url); }, [](const std::string&) {}};
    env.picker = ProjectPicker{[this](QWidget*, ProjectPicker::Picked picked) {
      ++pickerOpened;
      pendingPick = std::move(picked);
    }};
    env.requestQuit = [this] { ++quitRequests; };
    // 16 << 30 bytes is 16 GiB, the total shown in footprint summaries such as "1 GB of 16 GB".
    env.physicalMemory = [] { return 16ull << 30; };
    // Appears in the forced-update message as "This copy is 1.9.9".
    env.currentVersion = "1.9.9";
    return env;
  }
  template <class T>
  int count() {
    return static_cast<int>(std::count_if(fixture.sent().begin(), fixture.sent().end(),
                                          [](const auto& action) { return std::holds_alternative<T>(action); }));
  }
};

TEST_F(AppViewTest, ShowingSendsOnAppearAndThePlaceholderFollowsTheProjects) {
  AppView view(fixture.root, environment());
  view.show();
  EXPECT_EQ(count<AppFeature::OnAppear>(), 1);
  auto* description = child<QLabel>(&view, "emptyStateDescription");
  // The wording depends on whether any project exists, and it updates as soon as one is added.
  EXPECT_EQ(description->text(), "Add an Xcode project or workspace to start building.");
  fixture.addProject("Shop");
  EXPECT_EQ(description->text(), "Select a project from the sidebar.");
  child<QPushButton>(&view, "emptyStateAddProject")->click();
  EXPECT_EQ(count<AppFeature::AddProjectTapped>(), 1);
}

TEST_F(AppViewTest, SelectingAProjectShowsItsPaneAndAVanishedOneThePlaceholder) {
  AppView view(fixture.root, environment());
  UUID shop = fixture.addProject("Shop");
  fixture.select(shop);
  EXPECT_EQ(child<QLabel>(view.detail(), "projectDetailName")->text(), "Shop");
  // Removing the selected project leaves no pane to show, so the detail falls back to the empty
  // state.
  fixture.store.change([&](AppFeature::State& state) { state.projects.remove(shop); });
  EXPECT_EQ(view.detail()->objectName(), "emptyState");
}

TEST_F(AppViewTest, TheOpenPanelOpensOnceAndHandsDiscoveredProjectsToTheRoot) {
  AppView view(fixture.root, environment());
  fixture.store.change([](AppFeature::State& state) { state.isImportingFile = true; });
  // The panel opens only when the flag changes, so a second true does not open a second panel.
  fixture.store.change([](AppFeature::State& state) { state.isImportingFile = true; });  // no change: no panel
  EXPECT_EQ(pickerOpened, 1);
  // Picks a directory; the view sends the project and workspace bundles it finds inside, not the
  // directory itself.
  pendingPick({std::string(CORVALE_TEST_FIXTURES) + "/projects"});
  ASSERT_EQ(count<AppFeature::ProjectsPicked>(), 1);
  auto picked = std::get<AppFeature::ProjectsPicked>(fixture.sent().back()).urls;
  EXPECT_FALSE(picked.empty());
  for (const auto& url : picked) EXPECT_TRUE(url.extension() == ".xcodeproj" || url.extension() == ".xcworkspace");

  // Cancel: an empty pick, and a later request opens the panel again.
  fixture.store.change([](AppFeature::State& state) { state.isImportingFile = false; });
  // Resetting to false first is what lets this true count as a new request.
  fixture.store.change([](AppFeature::State& state) { state.isImportingFile = true; });
  pendingPick({});
  EXPECT_EQ(pickerOpened, 2);
  EXPECT_TRUE(std::get<AppFeature::ProjectsPicked>(fixture.sent().back()).urls.empty());
}

TEST_F(AppViewTest, SheetDismissedOnlyWhenTheUserClosesTheSheet) {
  AppView view(fixture.root, environment());
  view.show();
  fixture.store.change([](AppFeature::State& state) { state.activeSheet = AppFeature::ActiveSheet::update; });
  ASSERT_NE(view.sheet(), nullptr);
  EXPECT_TRUE(view.sheet()->isVisible());
  // The state swaps and then clears the sheet: nothing is sent.
  fixture.store.change([](AppFeature::State& state) { state.activeSheet = AppFeature::ActiveSheet::onboarding; });
  fixture.store.change([](AppFeature::State& state) { state.activeSheet.reset(); });
  EXPECT_EQ(view.sheet(), nullptr);
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 0);

  // The user closes it (Escape): one dismissal.
  fixture.store.change([](AppFeature::State& state) { state.activeSheet = AppFeature::ActiveSheet::update; });
  // reject is what Escape triggers on a dialog.
  view.sheet()->reject();
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 1);
  // The sheet's own Close button goes through the dismiss closure.
  fixture.store.change([](AppFeature::State& state) { state.activeSheet.reset(); });
  fixture.store.change([](AppFeature::State& state) { state.activeSheet = AppFeature::ActiveSheet::onboarding; });
  child<QPushButton>(view.sheet(), "sheetClose")->click();
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 2);
}

TEST_F(AppViewTest, TheFloorCoversEverythingAndTakesEveryClick) {
  fixture.addProject("Shop");
  bool paused = false;
  auto env = environment();
  // Wraps the placeholder pane so the test can see the pause flag the overlay sets and clears.
  env.projectPane = [&](const ProjectStore& store, QWidget* parent) {
    ProjectPane pane = placeholderProjectPane(store, parent);
    pane.setBuildingPaused = [&](bool value) { paused = value; };
    return pane;
  };
  AppView view(fixture.root, env);
  view.resize(960, 640);
  view.show();
  fixture.select(fixture.store.state().projects[0].id());
  // Clearing here means any action recorded later came through the overlay.
  fixture.sent().clear();

  fixture.store.change([](AppFeature::State& state) { state.requiredUpdate = MinimumVersion{"2.0", 1}; });
  ForcedUpdateView* overlay = view.forcedUpdate();
  EXPECT_TRUE(overlay->isVisible());
  // The overlay fills the whole view, so no part of the content below stays reachable.
  EXPECT_EQ(overlay->geometry(), view.rect());
  EXPECT_TRUE(paused);
  EXPECT_EQ(child<QLabel>(overlay, "forcedUpdateMessage")->text(),
            "This copy is 1.9.9. Corvale 2.0 or later is now required, so building is paused until you replace it.");
  EXPECT_FALSE(child<QSplitter>(&view, "appSplit")->isEnabled()) << "covered widgets must not take focus";

  // A click where the sidebar's add button is lands on the overlay.
  auto* add = child<QToolButton>(&view, "sidebarAdd");
  // Maps the add button's centre into view coordinates; childAt then returns the topmost widget
  // there, which must belong to the overlay.
  QPoint at = view.mapFromGlobal(add->mapToGlobal(add->rect().center()));
  QWidget* hit = view.childAt(at);
  EXPECT_TRUE(hit == overlay || overlay->isAncestorOf(hit));
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&view, at));
  // Had the click reached the sidebar, AddProjectTapped would have been recorded.
  EXPECT_TRUE(fixture.sent().empty());

  QApplication::setActiveWindow(&view);  // shortcuts follow the active window
  // Return triggers the overlay's default action, opening the website through the workspace's open
  // closure.
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<std::string>{AppInfo::websiteURL()});
  child<QPushButton>(overlay, "forcedUpdateQuit")->click();
  EXPECT_EQ(quitRequests, 1);

  // Clearing the requirement hides the overlay, resumes building and re-enables the content.
  fixture.store.change([](AppFeature::State& state) { state.requiredUpdate.reset(); });
  EXPECT_FALSE(overlay->isVisible());
  EXPECT_FALSE(paused);
  EXPECT_TRUE(child<QSplitter>(&view, "appSplit")->isEnabled());
}

TEST_F(AppViewTest, FootprintSectionShowsBootedSimulatorsOnly) {
  QWidget sidebar;
  // The section is parented to `sidebar`, so Qt deletes it with `sidebar` at the end of the test.
  auto& section = *new SimulatorFootprintSection(fixture.root, [] { return 16ull << 30; }, &sidebar);
  sidebar.show();
  // With no booted simulators, the section stays hidden.
  EXPECT_FALSE(section.isVisible());
  fixture.store.change([](AppFeature::State& state) {
    // Only "A" is booted; "B" is still booting, so it gets no row.
    state.simulators = {Simulator{"A", "iPhone 16", "iOS 18.2", Simulator::State::booted, true},
                        Simulator{"B", "iPad", "iOS 18.2", Simulator::State::booting, true}};
  });
  EXPECT_TRUE(section.isVisible());
  QApplication::processEvents();
  // With no slim status yet, the memory figures read as "measuring…" and "…".
  EXPECT_EQ(child<QLabel>(&section, "footprintSummary")->text(), "measuring…");
  auto rows = section.findChildren<QWidget*>("footprintRow");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(testing::shownToolTip(rows[0], QPoint(2, 2)), "iPhone 16 · iOS 18.2");
  EXPECT_EQ(rows[0]->findChild<QLabel*>("footprintMemory")->text(), "…");
  EXPECT_EQ(rows[0]->findChild<QLabel*>("footprintReducedMark"), nullptr);

  UUID project = fixture.addProject("Shop");
  fixture.store.change([&](AppFeature::State& state) {
    // For "A": 35 background services off, 140 processes, and 1 << 30 bytes, shown as "1 GB"
    // against the 16 GB total.
    state.slimStatus.set({{"A", SimulatorSlimStatus{35, SimulatorFootprint{140, 1ll << 30}}}});
    state.projects.find(project)->project.destinationUDID = "A";
  });
  // The new state rebuilds the rows, and the old ones are only scheduled for deletion; flushing
  // them keeps findChildren from counting them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the replaced rows
  QApplication::processEvents();
  rows = section.findChildren<QWidget*>("footprintRow");
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(testing::shownToolTip(rows[0], QPoint(2, 2)),
            "iPhone 16 · iOS 18.2 · 140 processes · reduced memory, 35 background services off");
  auto* mark = rows[0]->findChild<QLabel*>("footprintReducedMark");
  ASSERT_NE(mark, nullptr);
  // The mark follows the name directly; the room left over lies between it and the project icons.
  section.resize(300, section.sizeHint().height());
  QApplication::processEvents();
  auto* name = rows[0]->findChild<QLabel*>("footprintName");
  auto* icons = rows[0]->findChild<QWidget*>("footprintProjects");
  ASSERT_NE(icons, nullptr);
  // Only the layout's spacing separates the mark from the name.
  EXPECT_EQ(mark->x() - (name->geometry().right() + 1), rows[0]->layout()->spacing());
  // At 300 px wide, the free space (well over 40 px) gathers between the mark and the project
  // icons, not after the name.
  EXPECT_GT(icons->x() - (mark->geometry().right() + 1), 40);
  EXPECT_EQ(mark->property("symbolName").toString(), "memorychip");
  EXPECT_EQ(mark->property("colourName").toString(), "green");
  EXPECT_EQ(mark->accessibleName(), "Reduced memory");
  EXPECT_EQ(child<QLabel>(&section, "footprintSummary")->text(), "1 GB of 16 GB");
}

}  // namespace
}  // namespace corvale
