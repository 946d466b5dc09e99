// Names and messages from outside (projects, simulators) are shown as written, even when they look like markup.
#include "views/DestinationPickerView.h"
#include "views/ProjectDetailView.h"
#include "views/QtText.h"
#include "views/SimulatorFootprintSection.h"

#include "RecordingProjectStore.h"
#include "support/RootFixture.h"
#include "support/ShownText.h"

#include <QApplication>
#include <QLabel>
#include <QWindow>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::shownToolTip;

TEST(OutsideText, APlainToolTipShowsItsTextExactly) {
  // Makes sure a Qt application exists before widgets are built.
  testing::qtApp();
  // Covers a markup tag, raw and escaped ampersands, runs of whitespace with a newline and a tab,
  // and plain text.
  const std::string texts[] = {"<b>x</b>", "Tom & Jerry &amp;", "two  spaces\nand a\ttab", "plain"};
  QWidget widget;
  widget.resize(100, 40);
  widget.show();
  for (const auto& text : texts) {
    widget.setToolTip(plainToolTip(text));
    // The shown tooltip must equal the raw input, so plainToolTip has to keep rich-text handling
    // from changing any of these strings.
    EXPECT_EQ(shownToolTip(&widget, QPoint(5, 5)), text);
  }
  EXPECT_TRUE(plainToolTip("").isEmpty()) << "no text, no tooltip";
}

TEST(OutsideText, FootprintRowsAndTheirProjectIconsNameThemAsWritten) {
  testing::RootFixture fixture;
  // The project name looks like bold markup.
  UUID project = fixture.addProject("<b>x</b>");
  fixture.store.change([&](AppFeature::State& state) {
    state.projects.find(project)->project.destinationUDID = "A";
    // The project's destination is simulator "A", so its icon appears in that simulator's
    // footprint row.
    state.simulators = {Simulator{"A", "<i>Phone</i>", "iOS 18.2", Simulator::State::booted, true}};
  });
  QWidget sidebar;
  // The section is parented to sidebar, which owns and deletes it.
  auto* section = new SimulatorFootprintSection(fixture.root, [] { return 16ull << 30; }, &sidebar);
  sidebar.show();
  QApplication::processEvents();
  auto* row = section->findChild<QWidget*>("footprintRow");
  ASSERT_NE(row, nullptr);
  // The row tooltip is the simulator name and runtime joined by " · ", with the name's markup kept
  // as text.
  EXPECT_EQ(shownToolTip(row, QPoint(2, 2)), "<i>Phone</i> · iOS 18.2");
  auto* icon = row->findChild<QLabel*>("footprintProjectIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(shownToolTip(icon, QPoint(7, 7)), "<b>x</b>");
}

TEST(OutsideText, AConflictIconNamesItsProjectAsWritten) {
  testing::qtApp();
  testing::RecordingProjectStore recording;
  recording.change([](ProjectFeature::State& state) {
    state.availableSimulators.append(testing::simulator("SIM", "iPhone 16", "iOS 18.2", Simulator::State::booted));
    // Another project on SIM, so the SIM row shows its icon with this name.
    Project other = testing::presenterProject("<b>x</b>");
    other.destinationUDID = "SIM";
    IdentifiedVector<Project> all;
    all.append(state.project);
    all.append(other);
    state.allProjects.set(all);
  });
  DestinationPickerView picker(recording.store());
  picker.show();
  picker.click();
  QWidget* row = picker.popover()->findChild<QWidget*>("destinationRow:SIM");
  ASSERT_NE(row, nullptr);
  QWidget* icons = nullptr;
  // The icon holder is the child that has a "projectNames" property; if several match, the last
  // one wins.
  for (QWidget* child : row->findChildren<QWidget*>())
    if (child->property("projectNames").isValid()) icons = child;
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(shownToolTip(icons, QPoint(9, 9)), "<b>x</b>");
}

TEST(OutsideText, AWindowTitleShowsTheProjectAsWritten) {
  testing::qtApp();
  testing::RecordingProjectStore recording;
  recording.change([](ProjectFeature::State& state) {
    // Qt treats "[*]" in a window title as the modified-marker placeholder; both the name and the
    // path use it to check that it shows literally.
    state.project.name = "Shop [*]";
    state.project.path = "~/Code/a[*]b/[*][*]/Shop.xcodeproj";
  });
  QWidget window;
  auto* detail = new ProjectDetailView(recording.store(), &window);
  window.show();
  QApplication::processEvents();
  // Inside a window, the title is the name, an em dash and the path.
  EXPECT_EQ(window.windowHandle()->title().toStdString(),
            "Shop [*] \u2014 ~/Code/a[*]b/[*][*]/Shop.xcodeproj");
  // Shown on its own, the pane is titled with the name.
  detail->setParent(nullptr);
  detail->show();
  QApplication::processEvents();
  EXPECT_EQ(detail->windowHandle()->title().toStdString(), "Shop [*]");
  delete detail;
}

}  // namespace
}  // namespace corvale
