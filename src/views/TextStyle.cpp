/*
 * Derives fonts for the named text styles from the application font and builds plain-text labels
 * in them.
 */
#include "views/TextStyle.h"

#include "views/Colours.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

namespace corvale {

namespace {

// Point sizes of the macOS styles over its 13 pt body.
double scale(TextStyle style) {
  // The ratios are taken over 13. With a 13 pt base, title2 becomes 17 pt; with the 10 pt fallback
  // it becomes about 13.1 pt.
  switch (style) {
    case TextStyle::title2: return 17.0 / 13.0;
    case TextStyle::title3: return 15.0 / 13.0;
    case TextStyle::headline: return 1.0;
    case TextStyle::body: return 1.0;
    case TextStyle::callout: return 12.0 / 13.0;
    case TextStyle::subheadline: return 11.0 / 13.0;
    case TextStyle::caption: return 10.0 / 13.0;
  }
  return 1.0;
}

}  // namespace

void applyTextStyle(QWidget* widget, TextStyle style, TextWeight weight) {
  QFont font = QApplication::font();
  // A font sized in pixels reports a point size of -1, so 10 pt is used as the base instead.
  double base = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  font.setPointSizeF(base * scale(style));
  // A regular headline is drawn semibold; any heavier weight asked for is kept as given.
  if (style == TextStyle::headline && weight == TextWeight::regular) weight = TextWeight::semibold;
  switch (weight) {
    case TextWeight::regular: font.setWeight(QFont::Normal); break;
    case TextWeight::medium: font.setWeight(QFont::Medium); break;
    case TextWeight::semibold: font.setWeight(QFont::DemiBold); break;
    case TextWeight::bold: font.setWeight(QFont::Bold); break;
  }
  widget->setFont(font);
}

QLabel* styledLabel(const QString& text, TextStyle style, TextWeight weight, const char* colour, bool wraps) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wraps);
  applyTextStyle(label, style, weight);
  // colour must not be null; an empty string leaves the label untagged.
  if (*colour) Colours::tag(label, colour);
  return label;
}

}  // namespace corvale
