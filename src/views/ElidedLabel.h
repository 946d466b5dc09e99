#pragma once

// A one-line plain-text label that shortens its text with an ellipsis instead of growing (the middle by
// default, as names and paths read best that way). text() stays the whole text, for tests and tooltips.

#include <QLabel>

namespace corvale {

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle);
  // Writes only when the text differs.
  void setFullText(const QString& text);
  // The text as drawn at the label's present width.
  QString shownText() const;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::TextElideMode m_mode;
};

}  // namespace corvale
