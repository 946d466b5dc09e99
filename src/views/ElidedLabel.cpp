/*
 * A plain one-line label that keeps the whole text in text() but draws it shortened to the width
 * it is given.
 */
#include "views/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace corvale {

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), m_mode(mode) {
  setTextFormat(Qt::PlainText);
  // The Ignored horizontal policy lets layouts give the label less width than its text needs.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
  if (this->text() != text) setText(text);
}

// The minimum width is three ellipsis widths.
QSize ElidedLabel::minimumSizeHint() const { return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, QLabel::minimumSizeHint().height()); }

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text(), m_mode, contentsRect().width()); }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  // Paints the shortened text itself instead of letting QLabel draw the whole text.
  painter.drawText(contentsRect(), static_cast<int>(alignment() | Qt::TextSingleLine), shownText());
}

}  // namespace corvale
