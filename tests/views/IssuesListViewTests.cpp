#include "views/IssuesListView.h"

#include "support/QtTestApp.h"
#include "RecordingProjectStore.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using PF = ProjectFeature;

TEST(IssuesListView, AMessageIsCutAfterItsThirdLine) {
  testing::qtApp();
  QFont font = QApplication::font();
  const int width = 240;
  QString words;
  for (int i = 0; i < 40; ++i) words += QString("word%1 ").arg(i);
  words = words.trimmed();

  struct Case {
    const char* name;
    QString message;
    QStringList lines;  // empty: checked by the rules below instead
  };
  const Case cases[] = {
      {"short", "Cannot find 'syncUp' in scope", {"Cannot find 'syncUp' in scope"}},
      {"three lines of its own", "one\ntwo\nthree", {"one", "two", "three"}},
      {"three lines and a line end", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
      {"five lines of its own", "one\ntwo\nthree\nfour\nfive", {"one", "two", QString::fromUtf8("three\u2026")}},
      {"long", words, {}},
  };
  for (const auto& c : cases) {
    QStringList lines = IssuesListView::messageLines(c.message, font, width);
    if (!c.lines.isEmpty()) {
      EXPECT_EQ(lines.join('|').toStdString(), c.lines.join('|').toStdString()) << c.name;
      continue;
    }
    ASSERT_EQ(lines.size(), 3) << c.name;
    EXPECT_TRUE(lines[0].startsWith("word0 word1")) << c.name;
    EXPECT_TRUE(lines[2].endsWith(QString::fromUtf8("\u2026"))) << c.name;
    EXPECT_FALSE(lines[2].contains("word39")) << c.name;
    for (const QString& line : lines) EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), width) << c.name;
  }

  // The row is as tall as its three lines, however long the message.
  testing::RecordingProjectStore recording;
  recording.change([&](PF::State& s) {
    for (const QString& message : {words, words + " " + words})
      s.issues.append(BuildIssue{UUID::random(), IssueSeverity::error, std::nullopt, std::nullopt, std::nullopt,
                                 message.toStdString()});
  });
  IssuesListView view(recording.store());
  view.resize(width + 40, 400);
  view.show();
  QListView* list = view.list();
  EXPECT_EQ(list->visualRect(list->model()->index(0, 0)).height(), list->visualRect(list->model()->index(1, 0)).height());
}

// A message that just fits its row's text width on one line is painted on one line: nothing lands below the row
// it was sized for. Checked at every list width around the one where the text gets exactly that width.
TEST(IssuesListView, ARowPaintsNoMoreLinesThanItWasSizedFor) {
  testing::qtApp();
  const QString message = "Cannot find 'syncUp' in scope";
  int oneLine = 20;  // the narrowest text width that keeps it on one line; a pixel less wraps it
  while (IssuesListView::messageLines(message, QApplication::font(), oneLine).size() > 1) ++oneLine;

  testing::RecordingProjectStore recording;
  recording.change([&](PF::State& s) {
    s.issues.append(BuildIssue{UUID::random(), IssueSeverity::error, std::nullopt, std::nullopt, std::nullopt,
                               message.toStdString()});
  });
  IssuesListView view(recording.store());
  view.resize(400, 200);
  view.show();
  QApplication::processEvents();
  QListView* list = view.list();
  const int around = view.width() - list->viewport()->width();
  for (int margins = 30; margins <= 50; ++margins) {
    view.resize(oneLine + margins + around, 200);
    QApplication::processEvents();
    list->doItemsLayout();
    QImage shot = list->viewport()->grab().toImage();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    const QColor background = shot.pixelColor(shot.width() - 1, shot.height() - 1);
    int painted = 0;
    for (int y = row.bottom() + 1; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) painted += shot.pixelColor(x, y) != background;
    EXPECT_EQ(painted, 0) << "list " << list->viewport()->width() << " px wide, row " << row.height() << " px high";
  }
}

}  // namespace
}  // namespace corvale
