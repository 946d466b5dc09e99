#include "views/PathLinkButton.h"

#include "views/QtText.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace corvale {

PathLinkButton::PathLinkButton(const QString& path, QWidget* parent) : QPushButton(actionText(path), parent), m_path(path) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet("QPushButton { color: palette(link); border: none; padding: 0; text-align: right; }");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PathLinkButton::sizeHint() const {
  return {fontMetrics().horizontalAdvance(m_path) + 4, fontMetrics().height() + 2};
}

QSize PathLinkButton::minimumSizeHint() const { return {fontMetrics().horizontalAdvance("…/Corvale"), sizeHint().height()}; }

void PathLinkButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  elide();
}

void PathLinkButton::elide() {
  // Escaped after eliding, or the button takes an "&" of the path (a home named "Tom & Jerry") as a shortcut mark.
  QString shown = actionText(fontMetrics().elidedText(m_path, Qt::ElideLeft, width() - 4));
  if (text() != shown) setText(shown);
}

}  // namespace corvale
