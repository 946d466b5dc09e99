// The project detail pane and toolbar through the stand-in toolchain: real store, real tools, offscreen widgets.
#include "views/DestinationPickerView.h"
#include "views/IssuesListView.h"
#include "views/LogConsoleView.h"
#include "views/ProjectDetailView.h"
#include "views/ProjectToolbar.h"

#include "DetailHarness.h"
#include "RecordingProjectStore.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace corvale {
namespace {

using PF = ProjectFeature;
using H = testing::DetailHarness;

// Returns the first child action with the name; otherwise it records a failure and returns null.
QAction* toolbarAction(ProjectToolbar& toolbar, const QString& name) {
  for (QAction* action : toolbar.findChildren<QAction*>(name)) return action;
  ADD_FAILURE() << "no action named " << name.toStdString();
  return nullptr;
}

QString labelText(QWidget* root, const char* name) { return H::find<QLabel>(root, name)->text(); }

// Reads the whole file into a string.
std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(ProjectDetailView, PickASchemeAndADestinationBuildAndOpenAnIssue) {
  H h;
  // The test expects this scenario's build to fail with one error and two warnings.
  h.fake.setScenario("errors");
  ProjectStore store = h.makeStore(h.sampleProject());
  ProjectDetailView view(store);
  ProjectToolbar toolbar;
  toolbar.setProject(store);
  view.resize(900, 700);
  view.show();
  EXPECT_EQ(h.sentCount<PF::OnAppear>(), 1u);

  auto* scheme = H::find<QComboBox>(&view, "schemePicker");
  // The scheme list and the simulators load asynchronously, so the test waits for both.
  ASSERT_TRUE(h.waitFor([&] { return scheme->findData("SyncUps") >= 0 && !h.state().availableSimulators.empty(); }));
  QAction* build = toolbarAction(toolbar, "build");
  scheme->setCurrentIndex(scheme->findData("SyncUps"));
  // In Qt, setCurrentIndex does not emit activated, which fires on user choice, so the signal is
  // emitted by hand.
  emit scheme->activated(scheme->currentIndex());
  EXPECT_EQ(h.state().project.scheme, "SyncUps");
  EXPECT_TRUE(build->isEnabled());

  // The destination: open the popover and click a simulator's row.
  auto* destination = H::find<DestinationPickerView>(&view, "destinationButton");
  QTest::mouseClick(destination, Qt::LeftButton);
  ASSERT_TRUE(destination->popover()->isVisible());
  const Simulator& simulator = h.state().availableSimulators[0];
  // Destination rows are named "destinationRow:<simulator id>".
  auto* row = H::find(destination->popover(), QString("destinationRow:") + QString::fromStdString(simulator.id));
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_EQ(h.state().project.destinationUDID, simulator.id);
  EXPECT_FALSE(destination->popover()->isVisible());
  // The label shows the simulator name and runtime joined by a middle dot.
  EXPECT_EQ(labelText(&view, "destinationLabel").toStdString(), simulator.name + " \u00b7 " + simulator.runtimeName);

  // Open the console, build, and watch the status row, the console and the issues fill.
  QTest::mouseClick(H::find(&view, "logHeader"), Qt::LeftButton);
  EXPECT_TRUE(h.state().isLogExpanded);
  build->trigger();
  // Right after the trigger, the status reads Building and Stop takes Build's place.
  EXPECT_EQ(labelText(&view, "statusPhaseTitle"), "Building\u2026");
  EXPECT_TRUE(toolbarAction(toolbar, "stop")->isVisible());
  EXPECT_FALSE(build->isVisible());
  auto* console = H::find<QPlainTextEdit>(&view, "logText");
  ASSERT_TRUE(h.waitFor([&] {
    return h.state().phase == BuildPhase::failed && console->toPlainText().contains("Feature.swift:144:41");
  }));
  EXPECT_EQ(labelText(&view, "statusPhaseTitle"), "Failed");
  EXPECT_EQ(labelText(&view, "statusErrorCount"), "1");
  EXPECT_EQ(labelText(&view, "statusWarningCount"), "2");
  EXPECT_TRUE(build->isVisible());

  auto* issues = H::find<QListView>(&view, "issuesList");
  ASSERT_TRUE(issues->isVisible());
  ASSERT_EQ(issues->model()->rowCount(), static_cast<int>(h.state().issues.size()));
  EXPECT_EQ(issues->model()->index(1, 0).data().toString(),
            QString::fromStdString(h.state().issues[1].message));
  QRect second = issues->visualRect(issues->model()->index(1, 0));
  QTest::mouseClick(issues->viewport(), Qt::LeftButton, {}, second.center());
  // Clicking an issue opens it through "xcrun xed"; the call happens asynchronously, so the test
  // waits for it.
  ASSERT_TRUE(h.waitFor([&] { return !h.fake.calls("xcrun", {"xed"}).empty(); }));
  EXPECT_EQ(h.fake.calls("xcrun", {"xed"}).back().args,
            (std::vector<std::string>{"xed", "--line", "21", "/Users/user/View.swift"}));
}

TEST(ProjectDetailView, CollapsingTheLogDropsTheConsoleSoItsFilterStartsOver) {
  testing::qtApp();
  testing::RecordingProjectStore recording;
  // CR+LF line ends; typing "two" below filters to the second line, shown without its CR.
  recording.change([](PF::State& s) { s.isLogExpanded = true, s.logTail = "one\r\ntwo\r\n"; });
  ProjectDetailView view(recording.store());
  view.show();
  QTest::keyClicks(H::find<QLineEdit>(&view, "logFilter"), "two");
  EXPECT_EQ(view.findChild<QPlainTextEdit*>("logText")->toPlainText().toStdString(), "two\n");

  recording.change([](PF::State& s) { s.isLogExpanded = false; });
  // Collapsing destroys the console, filter field included.
  EXPECT_EQ(view.logConsole(), nullptr);
  EXPECT_EQ(view.findChild<QLineEdit*>("logFilter"), nullptr);
  recording.change([](PF::State& s) { s.logTail += "three\r\n"; });  // output while collapsed
  recording.change([](PF::State& s) { s.isLogExpanded = true; });
  // The new console starts with an empty filter and shows all output, including the line added
  // while collapsed.
  EXPECT_EQ(H::find<QLineEdit>(&view, "logFilter")->text(), "");
  EXPECT_EQ(view.findChild<QPlainTextEdit*>("logText")->toPlainText().toStdString(), "one\ntwo\nthree\n");
  // Typing in the filter and collapsing or expanding sent nothing.
  EXPECT_EQ(recording.sent(), (std::vector<PF::Action>{PF::OnAppear{}}));
}

TEST(ProjectDetailView, DrasticResetAsksAndReturnNeverConfirms) {
  H h;
  ProjectStore store = h.makeStore(h.sampleProject());
  ProjectDetailView view(store);
  ProjectToolbar toolbar;
  toolbar.setProject(store);
  view.show();
  auto* dialog = H::find<QDialog>(&view, "resetDialog");

  toolbarAction(toolbar, "reset:killStuck")->trigger();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(labelText(dialog, "resetDialogTitle"), "Kill Stuck Processes");
  EXPECT_EQ(labelText(dialog, "resetDialogMessage"), "Force-kill hung xcodebuild and quit the Simulator app.");
  EXPECT_EQ(H::find<QPushButton>(dialog, "resetConfirm")->text(), "Kill Stuck Processes");
  // Return does not confirm: the dialog stays open and the reset stays pending.
  QTest::keyClick(dialog, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(h.state().pendingReset, ResetKind::killStuck);

  QTest::mouseClick(H::find(dialog, "resetCancel"), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(h.state().pendingReset);
  // Cancel sends one ResetCancelled; when the dialog hides because pendingReset was cleared, it
  // sends no second one.
  EXPECT_EQ(h.sentCount<PF::ResetCancelled>(), 1u) << "closing because the state changed sends nothing more";

  toolbarAction(toolbar, "reset:killStuck")->trigger();
  // Escape cancels as well, which is the second ResetCancelled counted below.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(h.state().pendingReset);

  toolbarAction(toolbar, "reset:killStuck")->trigger();
  QTest::mouseClick(H::find(dialog, "resetConfirm"), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(h.sentCount<PF::ResetConfirmed>(), 1u);
  EXPECT_EQ(h.sentCount<PF::ResetCancelled>(), 2u);
  // Confirming Kill Stuck Processes runs pkill through the fake.
  ASSERT_TRUE(h.waitFor([&] { return !h.fake.calls("pkill").empty(); }));
}

TEST(ProjectDetailView, VersionSheetWritesExactlyTheTwoSettings) {
  H h;
  // The sheet writes into this copy's project file, which the test compares before and after.
  auto folder = h.fake.copyProject("SyncUps");
  Project project = h.sampleProject();
  project.path = (folder / "SyncUps.xcodeproj").string();
  project.scheme = "SyncUps";
  ProjectStore store = h.makeStore(project);
  ProjectDetailView view(store);
  ProjectToolbar toolbar;
  toolbar.setProject(store);
  view.show();
  auto pbxproj = folder / "SyncUps.xcodeproj" / "project.pbxproj";
  std::string before = fileText(pbxproj);

  toolbarAction(toolbar, "setVersion")->trigger();
  auto* sheet = H::find<QDialog>(&view, "versionSheet");
  ASSERT_TRUE(sheet->isVisible());
  auto* marketing = H::find<QLineEdit>(sheet, "marketingVersionField");
  auto* buildNumber = H::find<QLineEdit>(sheet, "buildNumberField");
  // The fields fill asynchronously with the project's current values.
  ASSERT_TRUE(h.waitFor([&] { return marketing->text() == "1.0" && buildNumber->text() == "1"; }));

  // Escape cancels without writing.
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(h.state().isEditingVersion);

  toolbarAction(toolbar, "setVersion")->trigger();
  ASSERT_TRUE(h.waitFor([&] { return sheet->isVisible() && marketing->text() == "1.0"; }));
  marketing->selectAll();
  // Each keystroke updates the state, as the next two checks show.
  QTest::keyClicks(marketing, "2.3.1");
  buildNumber->selectAll();
  QTest::keyClicks(buildNumber, "42");
  EXPECT_EQ(h.state().marketingVersion, "2.3.1");
  EXPECT_EQ(h.state().buildNumber, "42");
  // Return saves and closes the sheet.
  QTest::keyClick(buildNumber, Qt::Key_Return);
  ASSERT_TRUE(h.waitFor([&] { return !sheet->isVisible(); }));
  EXPECT_EQ(h.state().statusMessage, "Version set to 2.3.1 (42).");

  // Only the version lines changed, each to its new value.
  std::istringstream oldLines(before), newLines(fileText(pbxproj));
  std::string oldLine, newLine;
  int changed = 0;
  // Compares the files line by line until the shorter one ends; each changed line must be a
  // version line with its new value.
  while (std::getline(oldLines, oldLine) && std::getline(newLines, newLine)) {
    if (oldLine == newLine) continue;
    ++changed;
    if (oldLine.find("MARKETING_VERSION") != std::string::npos)
      EXPECT_NE(newLine.find("MARKETING_VERSION = 2.3.1;"), std::string::npos) << newLine;
    else
      EXPECT_NE(newLine.find("CURRENT_PROJECT_VERSION = 42;"), std::string::npos) << oldLine << " -> " << newLine;
  }
  EXPECT_GT(changed, 0);
  // After the loop, the new file must have no lines left over.
  EXPECT_FALSE(std::getline(newLines, newLine)) << "no lines added";
}

}  // namespace
}  // namespace corvale
