#pragma once

class QPushButton;

namespace corvale::ButtonStyle {

// A sheet's main button, filled with the accent colour.
void prominent(QPushButton* button);
// As wide as its title and a little padding rather than the style's minimum width, for footers that hold
// several buttons beside a checkbox.
void fitToTitle(QPushButton* button);

}  // namespace corvale::ButtonStyle
