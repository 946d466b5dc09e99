#include "views/ElidedLabel.h"
#include "views/StatusRowView.h"

#include "support/QtTestApp.h"
#include "RecordingProjectStore.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using PF = ProjectFeature;

TEST(StatusRowView, TheMessageIsShortenedInTheMiddleToTheWidthItHas) {
  testing::qtApp();
  const QString ellipsis = QString::fromUtf8("\u2026");
  testing::RecordingProjectStore recording;
  recording.change([](PF::State& s) {
    s.phase = BuildPhase::failed;
    s.elapsed = 41.26;
    s.statusMessage = "Build failed with 3 errors \u2014 see the issues list and the build log for the details.\n"
                      "xcodebuild exited with 65";
  });
  StatusRowView row(recording.store());
  auto* message = row.findChild<ElidedLabel*>("statusMessage");
  ASSERT_TRUE(message);
  row.show();

  struct Case {
    int paneWidth;
    bool full;  // the message gets its whole 320 pt
  };
  for (const Case c : {Case{900, true}, Case{360, false}}) {
    row.resize(c.paneWidth, row.sizeHint().height());
    QApplication::processEvents();
    SCOPED_TRACE(c.paneWidth);
    EXPECT_EQ(message->width() == 320, c.full);
    EXPECT_LE(message->width(), 320);
    EXPECT_LE(message->geometry().right(), row.width() - 1 - 12) << "inside the row, not cut at its edge";
    QString shown = message->shownText();
    EXPECT_TRUE(shown.startsWith("Build")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("exited with 65")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
    EXPECT_LE(message->fontMetrics().horizontalAdvance(shown), message->contentsRect().width());
  }
  EXPECT_FALSE(message->text().contains('\n')) << "one line";
  EXPECT_TRUE(message->toolTip().isEmpty());

  // A short message is shown whole, against the row's trailing edge.
  recording.change([](PF::State& s) { s.statusMessage = "Launched."; });
  QApplication::processEvents();
  EXPECT_EQ(message->shownText().toStdString(), "Launched.");
  EXPECT_EQ(message->geometry().right(), row.width() - 1 - 12);
  recording.change([](PF::State& s) { s.statusMessage.reset(); });
  EXPECT_FALSE(message->isVisibleTo(&row));
}

}  // namespace
}  // namespace corvale
