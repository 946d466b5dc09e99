// Renders the project detail pane with its toolbar in the states a user meets: idle, mid-build with console and
// issues, failed, the destination list open, the version sheet and the drastic-reset question. With
// CORVALE_SCREENSHOT_DIR set the pictures are written there as PNG (scripts/screenshots); otherwise the test
// only checks that every state renders.
#include "views/DestinationPickerView.h"
#include "views/ProjectDetailView.h"
#include "views/ProjectToolbar.h"

#include "support/QtTestApp.h"
#include "RecordingProjectStore.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QMainWindow>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using PF = ProjectFeature;
using testing::RecordingProjectStore;

// Makes a 36×36 PNG of a solid colour with a white ring, used as a project's icon.
Bytes iconPNG(QColor colour) {
  QImage image(36, 36, QImage::Format_ARGB32);
  image.fill(colour);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::white, 4));
  painter.drawEllipse(QRect(9, 9, 18, 18));
  // Painting is ended before the image is encoded.
  painter.end();
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Copies the encoded PNG bytes out of the buffer.
  return Bytes(data.begin(), data.end());
}

// Each issue gets a random id; path, line and column default to empty.
BuildIssue issue(IssueSeverity severity, std::string message, std::optional<std::string> path = std::nullopt,
                 std::optional<int> line = std::nullopt, std::optional<int> column = std::nullopt) {
  return BuildIssue{UUID::random(), severity, std::move(path), line, column, std::move(message)};
}

// A project with schemes, simulators, a device and three other projects on the booted simulator.
void fill(PF::State& s) {
  s.project.name = "SyncUps";
  s.project.path = "/Users/dev/Projects/SyncUps/SyncUps.xcodeproj";
  s.project.scheme = "SyncUps";
  s.project.destinationUDID = "SIM-16";
  s.availableSchemes = {"SyncUps", "SyncUpsTests", "Widgets"};
  s.availableConfigurations = {"Debug", "Release"};
  s.availableSimulators.append(testing::simulator("SIM-16", "iPhone 16 Pro", "iOS 18.2", Simulator::State::booted));
  s.availableSimulators.append(testing::simulator("SIM-SE", "iPhone SE (3rd generation)", "iOS 18.2"));
  s.availableSimulators.append(testing::simulator("SIM-PAD", "iPad Air 11-inch (M2)", "iOS 18.2",
                                                  Simulator::State::booting));
  s.availableSimulators.append(testing::simulator("SIM-15", "iPhone 15", "iOS 17.5"));
  s.availableDevices.append(Device{"00008110-001A2B3C4D5E", "Dev's iPhone", "iOS 18.1"});
  // SIM-SE has a status entry with no footprint, so both a filled and an empty entry are drawn.
  s.slimStatus.set({{"SIM-16", {14, SimulatorFootprint{38, 1288490188}}}, {"SIM-SE", {0, std::nullopt}}});
  IdentifiedVector<Project> all;
  all.append(s.project);
  ProjectIcons icons;
  const QColor colours[] = {QColor(0x34, 0x8e, 0xf7), QColor(0xf5, 0x7c, 0x2a), QColor(0x5b, 0xc2, 0x5b)};
  int n = 0;
  for (const char* name : {"Kitchen", "Ledger", "Pebble"}) {
    Project other = testing::presenterProject(name);
    other.destinationUDID = "SIM-16";
    // Only the first two of the three other projects get icons (n is 0 and 1), so Pebble shows
    // without one.
    if (n < 2) icons[other.id] = iconPNG(colours[n]);
    all.append(other);
    ++n;
  }
  // The current project comes first, followed by the three others on SIM-16.
  s.allProjects.set(all);
  s.projectIcons.set(icons);
}

// A build-settings header, then `lines` compile lines numbered from 0.
std::string buildLog(int lines) {
  std::string log = "Build settings from command line:\n    SDKROOT = iphonesimulator18.2\n\n";
  for (int i = 0; i < lines; ++i)
    log += "CompileSwift normal arm64 /Users/dev/Projects/SyncUps/Sources/Feature" + std::to_string(i) +
           ".swift (in target 'SyncUps' from project 'SyncUps')\n";
  return log;
}

class Shots : public ::testing::Test {
 protected:
  void SetUp() override {
    // The state is filled before the views are built, so their first render already shows it.
    recording.change(fill);
    window.setObjectName("shotWindow");
    toolbar = new ProjectToolbar;
    toolbar->setProject(recording.store());
    window.addToolBar(toolbar);
    view = new ProjectDetailView(recording.store());
    window.setCentralWidget(view);
    window.resize(980, 660);
    window.show();
    settle();
  }

  static void settle() {
    // Runs the event loop three times, so events posted while earlier ones were handled are
    // handled too.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  // Writes the picture when asked to; always checks it has something in it.
  static void save(const QImage& image, const char* name) {
    // An ASSERT in a void helper returns from save only; the test itself goes on.
    ASSERT_FALSE(image.isNull()) << name;
    QByteArray folder = qgetenv("CORVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
      // Writing is checked only when a folder is given.
      ASSERT_TRUE(image.save(QString(folder) + "/" + name + ".png")) << name;
    }
  }

  QImage windowImage() { return window.grab().toImage(); }

  // A top-level (popup or dialog) drawn over the window where it sits on screen.
  QImage withOverlay(QWidget* overlay) {
    QImage image = windowImage();
    QPainter painter(&image);
    // The overlay's top-left corner relative to the window, both in global coordinates.
    QPoint at = overlay->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
    if (overlay->isWindow() && qobject_cast<QDialog*>(overlay))
      at = QPoint((window.width() - overlay->width()) / 2, toolbar->height());  // a sheet under the toolbar
    // Dims the window with translucent black under a dialog; for a popup the alpha is 0, so
    // nothing changes.
    painter.fillRect(image.rect(), QColor(0, 0, 0, qobject_cast<QDialog*>(overlay) ? 60 : 0));
    painter.drawPixmap(at, overlay->grab());
    QRect frame(at, overlay->size());
    painter.setPen(QColor(0, 0, 0, 70));
    // The -1 adjustment keeps the one-pixel outline's right and bottom edges inside the overlay's
    // area.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    return image;
  }

  // Members initialize in declaration order, so the application exists before the QMainWindow.
  QApplication& app = testing::qtApp();  // before any widget member
  RecordingProjectStore recording;
  QMainWindow window;
  ProjectToolbar* toolbar = nullptr;
  // Both are owned by window once they are added to it.
  ProjectDetailView* view = nullptr;
};

TEST_F(Shots, EveryDetailStateRenders) {
  save(windowImage(), "detail-idle");

  recording.change([](PF::State& s) {
    s.isLogExpanded = true;
    s.phase = BuildPhase::building;
    s.elapsed = 23.4;
    s.logTail = buildLog(60);
    s.issues.append(issue(IssueSeverity::warning, "Variable 'index' was never mutated; consider changing to 'let' constant",
                          "/Users/dev/Projects/SyncUps/Sources/SyncUpDetail.swift", 88, 9));
    s.issues.append(issue(IssueSeverity::warning,
                          "'init(destination:isActive:label:)' was deprecated in iOS 16.0: use NavigationLink(value:label:), "
                          "or navigationDestination(isPresented:destination:), inside a NavigationStack or "
                          "NavigationSplitView",
                          "/Users/dev/Projects/SyncUps/Sources/AppView.swift", 41));
    s.issues.append(issue(IssueSeverity::note, "Run script build phase 'SwiftLint' will be run during every build"));
    s.statusMessage = "Building SyncUps (Debug) for iPhone 16 Pro\u2026";
  });
  settle();
  save(windowImage(), "detail-building");

  recording.change([](PF::State& s) {
    s.phase = BuildPhase::failed;
    s.elapsed = 41.26;
    s.logTail += "/Users/dev/Projects/SyncUps/Sources/Feature.swift:144:41: error: cannot find 'syncUp' in scope\n"
                 "** BUILD FAILED **\n";
    s.issues.append(issue(IssueSeverity::error, "Cannot find 'syncUp' in scope",
                          "/Users/dev/Projects/SyncUps/Sources/Feature.swift", 144, 41));
    s.statusMessage = "Build failed with 1 error \u2014 see the issues list and the build log for the details.";
  });
  settle();
  save(windowImage(), "detail-failed");

  auto* destination = view->findChild<DestinationPickerView*>("destinationButton");
  ASSERT_TRUE(destination);
  QTest::mouseClick(destination, Qt::LeftButton);
  settle();
  ASSERT_TRUE(destination->popover()->isVisible());
  save(withOverlay(destination->popover()), "detail-destinations");
  // Hidden so the popover is not left open for the later shots.
  destination->popover()->hide();

  recording.change([](PF::State& s) {
    s.phase = BuildPhase::succeeded;
    s.logTail = buildLog(60) + "** BUILD SUCCEEDED **\n";
    s.issues = {};
    s.statusMessage.reset();
    s.isEditingVersion = true;
    s.marketingVersion = "1.4.0";
    s.buildNumber = "212";
  });
  settle();
  auto* sheet = view->findChild<QDialog*>("versionSheet");
  ASSERT_TRUE(sheet && sheet->isVisible());
  save(withOverlay(sheet), "detail-version");
  // The comma operator runs both assignments in one statement.
  recording.change([](PF::State& s) { s.isEditingVersion = false, s.pendingReset = ResetKind::spmCache; });
  settle();
  auto* reset = view->findChild<QDialog*>("resetDialog");
  ASSERT_TRUE(reset && reset->isVisible());
  save(withOverlay(reset), "detail-reset");
  // Changing state, opening the popover and grabbing images recorded nothing beyond the first
  // OnAppear.
  EXPECT_EQ(recording.sent(), (std::vector<PF::Action>{PF::OnAppear{}})) << "rendering sent nothing";
}

}  // namespace
}  // namespace corvale
