#include "views/ButtonStyle.h"

#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace corvale::ButtonStyle {

void fitToTitle(QPushButton* button) {
  constexpr int padding = 12;
  QStyleOptionButton option = styleOption(button);
  QSize title = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
  if (!button->icon().isNull()) title.rwidth() += button->iconSize().width() + 4;
  // What the style draws around the title (a native bevel, or a style sheet's padding and border), measured
  // on a title wide enough to pass any minimum width the style keeps for buttons.
  constexpr int wide = 1000;
  QSize framed = button->style()->sizeFromContents(QStyle::CT_PushButton, &option, {wide, title.height()}, button);
  int frame = framed.width() - wide;
  int fitted = std::min(title.width() + 2 * padding, button->sizeHint().width());
  button->setFixedWidth(std::max(fitted, title.width() + frame));
}

QStyleOptionButton styleOption(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  if (button->isFlat()) option.features |= QStyleOptionButton::Flat;
  if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
  if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  return option;
}

}  // namespace corvale::ButtonStyle
