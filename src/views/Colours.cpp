/*
 * Maps colour names to fixed colours or to colours taken from a palette. Tagging writes the name
 * onto a widget and repaints its text roles, and the prominent style turns the accent colour into
 * a style sheet. tag and prominent both reach colour(), which is the one place a name becomes a
 * colour.
 */
#include "views/Colours.h"

#include "presenters/Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace corvale::Colours {

QColor colour(std::string_view name, const QPalette& palette) {
  // The system colours of the macOS light appearance; they read well on dark backgrounds too.
  if (name == ColourName::blue) return QColor(0x00, 0x7a, 0xff);
  if (name == ColourName::green) return QColor(0x28, 0xcd, 0x41);
  if (name == ColourName::red) return QColor(0xff, 0x3b, 0x30);
  if (name == ColourName::orange) return QColor(0xff, 0x95, 0x00);
  if (name == ColourName::yellow) return QColor(0xff, 0xcc, 0x00);
  if (name == ColourName::purple) return QColor(0xaf, 0x52, 0xde);
  if (name == ColourName::gray) return QColor(0x8e, 0x8e, 0x93);
  if (name == ColourName::white) return QColor(Qt::white);
  if (name == ColourName::accent) return palette.color(QPalette::Highlight);
  // Both names are the text colour made see-through, secondary at 0.55 opacity and tertiary at
  // 0.3.
  if (name == ColourName::secondary || name == ColourName::tertiary) {
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(name == ColourName::secondary ? 0.55f : 0.3f);
    return text;
  }
  // Any name not listed above, including an empty one, falls back to plain text colour.
  return palette.color(QPalette::WindowText);
}

// Uses the application palette, so a palette set on one widget has no effect on this overload.
QColor colour(std::string_view name) { return colour(name, QApplication::palette()); }

void tag(QWidget* widget, std::string_view name) {
  QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // isValid separates an untagged widget from one tagged with an empty name; both read back as an
  // empty string, and the first still has to be written.
  if (widget->property("colourName").toString() == text && widget->property("colourName").isValid()) return;
  widget->setProperty("colourName", text);
  QPalette palette = widget->palette();
  // An empty name takes the application's text colour, because the widget's own palette may still
  // hold an earlier tag.
  QColor foreground = name.empty() ? QApplication::palette().color(QPalette::WindowText) : colour(name, palette);
  palette.setColor(QPalette::WindowText, foreground);
  palette.setColor(QPalette::ButtonText, foreground);
  palette.setColor(QPalette::Text, foreground);
  widget->setPalette(palette);
}

void prominent(QAbstractButton* button) {
  button->setProperty("buttonStyle", "prominent");
  QColor accent = colour(ColourName::accent, button->palette());
  // The pressed fill is the accent made 20% darker, and the disabled fill is the accent made 50%
  // lighter.
  button->setStyleSheet(QString("QAbstractButton { background: %1; color: white; border: 1px solid %2; border-radius: 5px;"
                                " padding: 4px 14px; }"
                                "QAbstractButton:pressed { background: %2; }"
                                "QAbstractButton:disabled { background: %3; }")
                            .arg(accent.name(), accent.darker(120).name(), accent.lighter(150).name()));
}

}  // namespace corvale::Colours
