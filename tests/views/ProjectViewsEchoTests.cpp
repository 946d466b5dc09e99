// Views send only what the user asked for: re-renders, project switches and replacements send nothing else.
#include "support/LogStore.h"
#include "views/LogConsoleView.h"
#include "views/ProjectDetailView.h"
#include "views/ProjectToolbar.h"

#include "support/QtTestApp.h"
#include "RecordingProjectStore.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using PF = ProjectFeature;
using testing::RecordingProjectStore;

BuildIssue issue(IssueSeverity severity, std::string message, std::optional<std::string> path = std::nullopt) {
  return BuildIssue{UUID::random(), severity, std::move(path), 3, std::nullopt, std::move(message)};
}

TEST(ProjectViewsEcho, StateChangesUnderTheViewsSendNothing) {
  testing::qtApp();
  RecordingProjectStore recording;
  // Held in a unique_ptr so the view can be destroyed partway through the test.
  auto view = std::make_unique<ProjectDetailView>(recording.store());
  ProjectToolbar toolbar;
  toolbar.setProject(recording.store());
  view->show();
  // Showing the views sends only OnAppear.
  ASSERT_EQ(recording.sent(), (std::vector<PF::Action>{PF::OnAppear{}}));

  // Covers metadata loading, destinations, footprints, a build that fails, a reset question, the
  // version sheet and a switch to the Mac destination.
  std::vector<std::function<void(PF::State&)>> changes = {
      [](PF::State& s) { s.isLoadingMetadata = true; },
      [](PF::State& s) { s.availableSchemes = {"Shop", "Kit"}, s.availableConfigurations = {"Debug", "Beta"}; },
      [](PF::State& s) { s.isLoadingMetadata = false, s.project.scheme = "Kit", s.project.configuration = "Beta"; },
      [](PF::State& s) { s.project.attachOnRun = false; },
      [](PF::State& s) { s.availableSimulators.append(testing::simulator("SIM", "iPhone 16", "iOS 18.2")); },
      [](PF::State& s) { s.availableDevices.append(Device{"DEV", "Phone", "iOS 18.1"}); },
      [](PF::State& s) { s.project.destinationUDID = "SIM"; },
      [](PF::State& s) { s.slimStatus.set({{"SIM", {4, SimulatorFootprint{20, 1 << 30}}}}); },
      [](PF::State& s) { s.availableSimulators.find("SIM")->state = Simulator::State::booted; },
      [](PF::State& s) { s.isLogExpanded = true; },
      [](PF::State& s) { s.phase = BuildPhase::building, s.elapsed = 3; },
      [](PF::State& s) { s.logTail = "line 1\n"; },
      [](PF::State& s) { s.issues.append(issue(IssueSeverity::error, "bad", "/p/A.swift")); },
      [](PF::State& s) { s.logTail += "line 2\n", s.elapsed = 4; },
      [](PF::State& s) { s.issues.append(issue(IssueSeverity::warning, "meh")); },
      [](PF::State& s) { s.phase = BuildPhase::failed, s.statusMessage = "Build failed."; },
      [](PF::State& s) { s.pendingReset = ResetKind::spmCache; },
      [](PF::State& s) { s.pendingReset.reset(); },
      [](PF::State& s) { s.isEditingVersion = true; },
      [](PF::State& s) { s.marketingVersion = "1.2", s.buildNumber = "7"; },
      [](PF::State& s) { s.isEditingVersion = false; },
      [](PF::State& s) { s.issues = {}, s.isLogExpanded = false, s.logTail.clear(); },
      [](PF::State& s) { s.project.destinationUDID = Project::macDestinationID, s.project.scheme = "Shop"; },
  };
  for (auto& change : changes) {
    recording.change(change);
    // Events are processed after each change, so any reaction the views defer would also be
    // recorded.
    QApplication::processEvents();
  }
  EXPECT_EQ(recording.sent(), (std::vector<PF::Action>{PF::OnAppear{}}));

  // The replaced view stops the log refresh as it goes, even without a hide.
  view.reset();
  // Destroying the view sends ViewDisappeared as its last action.
  EXPECT_EQ(recording.sent().back(), PF::Action(PF::ViewDisappeared{}));
}

TEST(ProjectViewsEcho, ToolbarSendsToTheProjectBoundLast) {
  testing::qtApp();
  RecordingProjectStore shown, before;
  ProjectToolbar toolbar;
  toolbar.setProject(before.store());
  // Binding again replaces the first store; the actions below must reach only the second one.
  toolbar.setProject(shown.store());
  auto* build = toolbar.findChild<QAction*>("build");
  ASSERT_TRUE(build);
  ASSERT_TRUE(build->isEnabled());
  build->trigger();
  toolbar.findChild<QAction*>("reset:clean")->trigger();
  EXPECT_TRUE(before.sent().empty());
  // "reset:clean" sends ResetTapped carrying the clean kind.
  EXPECT_EQ(shown.sent(), (std::vector<PF::Action>{PF::BuildTapped{}, PF::ResetTapped{ResetKind::clean}}));

  // Under a required update nothing that builds or resets is enabled; Stop still is.
  toolbar.setBuildingPaused(true);
  EXPECT_FALSE(build->isEnabled());
  EXPECT_FALSE(toolbar.findChild<QAction*>("archive")->isEnabled());
  EXPECT_FALSE(toolbar.findChild<QAction*>("reset:clean")->isEnabled());
  // A running build shows Stop, and it stays enabled while building is paused.
  shown.change([](PF::State& s) { s.phase = BuildPhase::running; });
  EXPECT_TRUE(toolbar.findChild<QAction*>("stop")->isVisible());
  EXPECT_TRUE(toolbar.findChild<QAction*>("stop")->isEnabled());

  // Unbinding the project hides Stop.
  toolbar.setProject(std::nullopt);
  EXPECT_FALSE(toolbar.findChild<QAction*>("stop")->isVisible());
}

// A console on screen, with the parts a user types into and reads.
struct ShownConsole {
  // Declared first, so the application exists before the console widget is built.
  QApplication& app = testing::qtApp();  // before any widget
  LogConsoleView console;
  // Children of console, found by object name after it is shown; console owns them.
  QPlainTextEdit* text;
  QLineEdit* filter;
  ShownConsole() {
    console.resize(500, 200);
    console.show();
    text = console.findChild<QPlainTextEdit*>("logText");
    filter = console.findChild<QLineEdit*>("logFilter");
  }
};

TEST(LogConsoleView, GrowingTextIsAppendedKeepingSelectionAndFollowingTheTailOnlyWithoutAFilter) {
  ShownConsole onScreen;
  auto& [app, console, text, filter] = onScreen;
  auto* clear = console.findChild<QWidget*>("logClearFilter");
  // With no text, a placeholder is shown with a "secondary" colourName property; real text clears
  // the property.
  EXPECT_EQ(text->toPlainText(), "No output yet. Press Build to start.");
  EXPECT_EQ(text->property("colourName").toString(), "secondary");

  std::string log;
  for (int i = 0; i < 200; ++i) log += "Compiling File" + std::to_string(i) + ".swift\n";
  console.setText(log);
  EXPECT_EQ(text->toPlainText().toStdString(), log);
  EXPECT_EQ(text->property("colourName").toString(), "");
  // Without a filter, setting text scrolls to the bottom.
  EXPECT_EQ(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());

  // The user selects a word; more output arrives: the selection stays and the document only grew.
  QTextCursor selection = text->textCursor();
  selection.setPosition(10);
  selection.setPosition(20, QTextCursor::KeepAnchor);
  text->setTextCursor(selection);
  QString selected = text->textCursor().selectedText();
  log += "Linking Shop\n";
  // The new text only adds a line at the end, so it is appended and the selection survives.
  console.setText(log);
  EXPECT_EQ(text->textCursor().selectedText(), selected);
  EXPECT_EQ(text->toPlainText().toStdString(), log);

  // A filter holds the view where the reader put it, spaces only included.
  filter->setText("   ");
  EXPECT_TRUE(clear->isVisible());
  text->verticalScrollBar()->setValue(5);
  console.setText(log + "more\n");
  EXPECT_EQ(text->verticalScrollBar()->value(), 5);

  QTest::keyClicks(filter, "file1");
  // Matching ignores case: "file1" matches File1, File10 and so on, in their original order.
  EXPECT_TRUE(text->toPlainText().startsWith("Compiling File1.swift\nCompiling File10.swift"));
  filter->setText("nothing here");
  // With no match, a message quotes the filter.
  EXPECT_EQ(text->toPlainText(), "No lines match \u201cnothing here\u201d.");
  // Clear empties the filter, hides itself and restores the full text.
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(filter->text(), "");
  EXPECT_FALSE(clear->isVisible());
  EXPECT_EQ(text->toPlainText().toStdString(), log + "more\n");
}

// A document stores CR+LF and a lone CR as one line break; the console must still edit it in step with the text.
TEST(LogConsoleView, ShowsTheTextLineForLineWhateverTheLineEnds) {
  ShownConsole onScreen;
  auto& [app, console, text, filter] = onScreen;
  auto shown = [&] { return text->toPlainText().toStdString(); };
  auto lines = [](const QStringList& expected) { return expected.join('\n').toStdString(); };

  std::string marker(LogStore::truncatedPrefix);
  // Mixes CR+LF line ends with a lone CR between the two Fetching lines.
  std::string log = marker + "Resolving\r\nFetching 10%\rFetching 100%\r\n";
  // The first expected line is how the truncated prefix is shown.
  QStringList expected = {"\u2026(earlier output truncated)\u2026", "Resolving", "Fetching 10%", "Fetching 100%"};
  for (int i = 0; i < 20; ++i) {
    log += "Compiling File" + std::to_string(i) + ".swift\r\n";
    expected << QString("Compiling File%1.swift").arg(i);
  }
  // U+2028 splits the text into two shown lines; the final CR+LF leaves an empty last line.
  log += "Linking\u2028Shop\r\n";
  expected << "Linking" << "Shop" << "";
  console.setText(log);
  EXPECT_EQ(shown(), lines(expected));

  filter->setText("file1");
  QStringList matches = {"Compiling File1.swift"};
  for (int i = 10; i < 20; ++i) matches << QString("Compiling File%1.swift").arg(i);
  // Joining with the empty string gives the shown text a trailing newline.
  EXPECT_EQ(shown(), lines(matches + QStringList{""})) << "each kept line keeps its CR, and the last one ends the text";
  filter->setText("fetch");
  EXPECT_EQ(shown(), lines({"Fetching 10%", "Fetching 100%", ""}));
  filter->clear();
  EXPECT_EQ(shown(), lines(expected));

  // The tail slides: the first lines go under the heading, new ones arrive. A selection in the kept part stays,
  // so the document was cut and appended to, not reloaded.
  QTextCursor selection = text->textCursor();
  int word = text->toPlainText().indexOf("File15");
  selection.setPosition(word);
  selection.setPosition(word + 6, QTextCursor::KeepAnchor);
  text->setTextCursor(selection);
  // The same prefix, the log from File3 onward and one new line, as if the start of the kept
  // output had been cut off.
  std::string slid = marker + log.substr(log.find("Compiling File3.swift")) + "Compiling File20.swift\r\n";
  console.setText(slid);
  QStringList after = expected.mid(expected.indexOf("Compiling File3.swift"));
  // Drops the old trailing empty entry so the new line can follow, then adds a fresh empty entry
  // after it.
  after.removeLast();  // the empty line after the last line end
  after.prepend(expected[0]);
  after << "Compiling File20.swift" << "";
  EXPECT_EQ(shown(), lines(after));
  // The selected "File15" lies in the kept part, so it survives the cut and the append.
  EXPECT_EQ(text->textCursor().selectedText().toStdString(), "File15");

  // Empty text brings back the placeholder.
  console.setText("");
  EXPECT_EQ(shown(), "No output yet. Press Build to start.");
  console.setText("Build\r\n");
  // A single CR+LF line shows as one line plus a newline.
  EXPECT_EQ(shown(), "Build\n");
}

TEST(LogConsoleView, TheTextItIsCreatedWithShowsFromTheTopUntilItChanges) {
  testing::qtApp();
  std::string log;
  for (int i = 0; i < 200; ++i) log += "Compiling File" + std::to_string(i) + ".swift\n";
  // Created with its text already set.
  LogConsoleView console(log);
  console.resize(500, 200);
  console.show();
  auto* bar = console.findChild<QPlainTextEdit*>("logText")->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Text given at construction shows from the top.
  EXPECT_EQ(bar->value(), 0);
  console.setText(log);  // the host's first draw hands in the same text
  // Handing in the same text again keeps the view at the top.
  EXPECT_EQ(bar->value(), 0);
  console.setText(log + "Linking Shop\n");
  // Once the text changes, the console follows the tail.
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
}  // namespace corvale
