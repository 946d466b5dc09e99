#pragma once

#include <QStyleOptionButton>

class QPushButton;

namespace corvale::ButtonStyle {

// As wide as its title and a little padding rather than the style's minimum width, for footers that hold
// several buttons beside a checkbox. Call it once the button is styled: a style sheet's padding and border count.
void fitToTitle(QPushButton* button);
// The button as its style sees it when it sizes and paints it.
QStyleOptionButton styleOption(const QPushButton* button);

}  // namespace corvale::ButtonStyle
