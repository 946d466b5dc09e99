#include "views/ButtonStyle.h"

#include "presenters/Palette.h"
#include "views/Colours.h"

#include <QFontMetrics>
#include <QPushButton>
#include <algorithm>

namespace corvale::ButtonStyle {

void prominent(QPushButton* button) {
  QPalette palette = button->palette();
  QColor accent = Colours::colour(ColourName::accent, palette);
  palette.setColor(QPalette::Button, accent);
  palette.setColor(QPalette::ButtonText, Qt::white);
  button->setPalette(palette);
}

void fitToTitle(QPushButton* button) {
  constexpr int padding = 12;
  int width = button->fontMetrics().horizontalAdvance(button->text()) + 2 * padding;
  if (!button->icon().isNull()) width += button->iconSize().width() + 4;
  button->setFixedWidth(std::min(width, button->sizeHint().width()));
}

}  // namespace corvale::ButtonStyle
