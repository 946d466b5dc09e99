/*
 * Tests the sidebar against the root fixture, whose state the test changes by hand while every
 * action the view sends is only recorded. A click sends a selection binding and nothing more; the
 * test plays the root's answer through fixture.select. The tests cover: building projects rising
 * to the top while the selection stays on its project, the dot, badge and caption roles of the
 * model, one action per bottom-bar button or menu item, the simulator section scrolling with the
 * rows inside one scroll area, and keyboard focus staying on the project list.
 */
#include "views/SidebarModel.h"
#include "views/SidebarView.h"
#include "views/SimulatorFootprintSection.h"

#include "support/RootFixture.h"

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::child;

struct SidebarViewTest : ::testing::Test {
  testing::RootFixture fixture;
  std::vector<std::string> revealed;
  // Only the second callback, reveal, is recorded; opening a URL is ignored.
  Workspace workspace{[](const std::string&) {}, [this](const std::string& path) { revealed.push_back(path); }};
  std::vector<UUID> ids;

  // The ids keep the order of the names, so ids[i] belongs to row i before any reordering.
  void addFive() {
    for (const char* name : {"One", "Two", "Three", "Four", "Five"}) ids.push_back(fixture.addProject(name));
  }
  static std::vector<std::string> names(const SidebarView& view) {
    std::vector<std::string> result;
    for (int row = 0; row < view.model()->rowCount(); ++row)
      result.push_back(view.model()->index(row, 0).data().toString().toStdString());
    return result;
  }
  // Clicks the centre of the row's rect in the list viewport, as a user would.
  void clickRow(SidebarView& view, int row) {
    QListView* list = view.projectList();
    QRect rect = list->visualRect(view.model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  }
};

TEST_F(SidebarViewTest, BusyRowsRiseAndTheSelectionFollowsItsProject) {
  addFive();
  SidebarView view(fixture.root, workspace, [] { return 16ull << 30; });
  view.resize(240, 500);
  view.show();
  clickRow(view, 0);
  ASSERT_EQ(fixture.sent().size(), 1u);
  // The click only sends the binding; the selection changes in state only when the next line plays
  // the root.
  EXPECT_EQ(fixture.sent()[0], AppFeature::Action(AppFeature::BindingAction{AppFeature::Binding::selectedProjectID(ids[0])}));
  fixture.select(ids[0]);

  fixture.setPhase(ids[1], BuildPhase::building);
  fixture.setPhase(ids[3], BuildPhase::building);
  // Two and Four are building, so they move ahead in their own order, and the others keep theirs.
  EXPECT_EQ(names(view), (std::vector<std::string>{"Two", "Four", "One", "Three", "Five"}));
  auto selected = view.projectList()->selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), 1);
  // The selection follows the project's id, not its old row.
  EXPECT_EQ(view.model()->idAt(selected[0].row()), ids[0]);  // "One", now third

  fixture.setPhase(ids[3], BuildPhase::succeeded);
  // A succeeded project is not busy, so Four returns to its place.
  EXPECT_EQ(names(view), (std::vector<std::string>{"Two", "One", "Three", "Four", "Five"}));
  // Moving the selection while rows are reordered must not be reported as a user's choice.
  EXPECT_EQ(fixture.sent().size(), 1u) << "re-rendering must not send";
}

TEST_F(SidebarViewTest, RowsCarryDotBadgeAndCaption) {
  // A succeeded project with 12 error issues shows a green dot and the badge "12".
  UUID done = fixture.addProject("Done", BuildPhase::succeeded);
  fixture.addProject("Idle");
  SidebarView view(fixture.root, workspace, [] { return 0ull; });
  fixture.store.change([&](AppFeature::State& state) {
    for (int i = 0; i < 12; ++i)
      state.projects.find(done)->issues.append(
          BuildIssue{UUID::random(), IssueSeverity::error, "/A.swift", i + 1, std::nullopt, "boom"});
  });
  QModelIndex first = view.model()->index(0, 0), second = view.model()->index(1, 0);
  EXPECT_EQ(first.data(SidebarModel::DotColourRole).toString(), "green");
  EXPECT_EQ(first.data(SidebarModel::BadgeRole).toString(), "12");
  // An idle project with no issues has no dot and no badge, and its caption is its name.
  EXPECT_FALSE(second.data(SidebarModel::DotColourRole).isValid());
  EXPECT_FALSE(second.data(SidebarModel::BadgeRole).isValid());
  EXPECT_EQ(second.data(SidebarModel::CaptionRole).toString(), "Idle");
  EXPECT_FALSE(second.data(SidebarModel::IconRole).isValid());  // the placeholder
}

TEST_F(SidebarViewTest, BottomBarAndContextMenuSendOneActionEach) {
  addFive();
  SidebarView view(fixture.root, workspace, [] { return 0ull; });
  auto* remove = child<QToolButton>(&view, "sidebarRemove");
  // Remove stays disabled until a project is selected.
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_EQ(remove->property("symbolName").toString(), "minus");
  fixture.select(ids[2]);
  EXPECT_TRUE(remove->isEnabled());
  remove->click();
  child<QToolButton>(&view, "sidebarAdd")->click();

  // The menu is built for Five with no parent, so the unique_ptr owns it.
  std::unique_ptr<QMenu> menu(view.makeContextMenu(ids[4], nullptr));
  child<QAction>(menu.get(), "sidebarReveal")->trigger();
  child<QAction>(menu.get(), "sidebarOpenInXcode")->trigger();
  child<QAction>(menu.get(), "sidebarRemoveProject")->trigger();

  std::vector<AppFeature::Action> expected = {
      AppFeature::RemoveProject{ids[2]},
      AppFeature::AddProjectTapped{},
      AppFeature::ProjectsAction{ids[4], ProjectFeature::OpenInXcodeTapped{}},
      AppFeature::RemoveProject{ids[4]},
  };
  // Reveal is absent from the actions because it calls the workspace directly, as the next line
  // shows.
  EXPECT_EQ(fixture.sent(), expected);
  EXPECT_EQ(revealed, std::vector<std::string>{"/Users/dev/Apps/Five/Five.xcodeproj"});
}

TEST_F(SidebarViewTest, TheSimulatorsSectionFollowsTheProjectRowsAndScrollsWithThem) {
  fixture.addProject("One");
  fixture.addProject("Two");
  fixture.store.change([](AppFeature::State& state) {
    state.simulators = {Simulator{"A", "iPhone 16", "iOS 18.2", Simulator::State::booted, true}};
  });
  SidebarView view(fixture.root, workspace, [] { return 16ull << 30; });
  view.resize(240, 500);
  view.show();
  QApplication::processEvents();
  QListView* list = view.projectList();
  auto* section = child<SimulatorFootprintSection>(&view, "footprintSection");
  auto* bar = child<QWidget>(&view, "sidebarBottomBar");
  QScrollBar* scroll = view.scrollArea()->verticalScrollBar();
  auto sectionTop = [&] { return section->geometry().top(); };
  auto rowsBottom = [&] { return list->geometry().bottom() + 1; };

  // A short list: the section sits right under its rows, the room left over lies below it, the bar at the bottom.
  EXPECT_EQ(list->height(), list->visualRect(view.model()->index(1, 0)).bottom() + 1);
  // The list is exactly as tall as its rows, so the section starts right after the last row.
  EXPECT_EQ(sectionTop(), rowsBottom());
  // The leftover room lies below the section: at least 100 pixels above the bar.
  EXPECT_LT(section->mapTo(&view, QPoint(0, section->height())).y(), bar->y() - 100);
  EXPECT_EQ(bar->geometry().bottom(), view.height() - 1);
  // A short list leaves nothing to scroll.
  EXPECT_EQ(scroll->maximum(), 0);

  // A long list scrolls as one, the section after its last row; the bar stays below it.
  for (int i = 0; i < 30; ++i) fixture.addProject("More " + std::to_string(i));
  QApplication::processEvents();
  // The list grows to fit its rows, so only the outer scroll area ever scrolls.
  EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "the rows never scroll on their own";
  EXPECT_GT(scroll->maximum(), 0);
  EXPECT_EQ(sectionTop(), rowsBottom());
  EXPECT_EQ(bar->geometry().bottom(), view.height() - 1);
  QWidget* viewport = view.scrollArea()->viewport();
  auto sectionShown = [&] {
    return viewport->rect().contains(QRect(section->mapTo(viewport, QPoint(0, 0)), section->size()));
  };
  // With 32 rows the section lies below the viewport until the scroll area reaches its end.
  EXPECT_FALSE(sectionShown());
  scroll->setValue(scroll->maximum());
  EXPECT_TRUE(sectionShown());

  // Moving to a row out of sight brings it into view.
  scroll->setValue(0);
  // NoUpdate moves the current row without changing the selection, yet the outer area still
  // scrolls to show it.
  list->selectionModel()->setCurrentIndex(view.model()->index(view.model()->rowCount() - 1, 0),
                                          QItemSelectionModel::NoUpdate);
  EXPECT_GT(scroll->value(), 0);
}

// As in any source list, the keyboard stays with the projects: a click elsewhere in the pane leaves the focus on
// the list, the arrows move the selection, and Tab goes from the list to the bar's buttons and back, with no
// stop in between.
TEST_F(SidebarViewTest, TheKeyboardStaysWithTheProjectList) {
  addFive();
  fixture.store.change([](AppFeature::State& state) {
    state.simulators = {Simulator{"A", "iPhone 16", "iOS 18.2", Simulator::State::booted, true}};
  });
  SidebarView view(fixture.root, workspace, [] { return 16ull << 30; });
  view.resize(240, 500);
  view.show();
  view.activateWindow();
  // The window must be active before focus and key events mean anything.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QListView* list = view.projectList();
  clickRow(view, 0);
  fixture.select(ids[0]);
  ASSERT_EQ(QApplication::focusWidget(), list);

  auto* section = child<SimulatorFootprintSection>(&view, "footprintSection");
  ASSERT_TRUE(section->isVisible());
  // A click on the section must not take the focus from the list.
  QTest::mouseClick(section, Qt::LeftButton, {}, section->rect().center());
  ASSERT_EQ(QApplication::focusWidget(), list);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  // Down moves from One to Two, and only a binding is sent.
  EXPECT_EQ(fixture.sent().back(),
            AppFeature::Action(AppFeature::BindingAction{AppFeature::Binding::selectedProjectID(ids[1])}));

  std::vector<QWidget*> stops;
  // Stops early if the focus leaves the application.
  for (int i = 0; i < 3 && QApplication::focusWidget(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    stops.push_back(QApplication::focusWidget());
  }
  // The section is no tab stop: from the list, Tab goes to Add, then Remove, then back to the
  // list.
  EXPECT_EQ(stops, (std::vector<QWidget*>{child<QToolButton>(&view, "sidebarAdd"),
                                          child<QToolButton>(&view, "sidebarRemove"), list}));
}

}  // namespace
}  // namespace corvale
