#pragma once

// Colour names (presenters/Palette.h) to colours. A view that colours something by name calls tag() or
// colour(): tag() keeps the name on the widget as the property "colourName" and paints the widget's text in it,
// so UI tests read the name back with widget->property("colourName").

#include <QColor>
#include <QPalette>
#include <string_view>

class QAbstractButton;
class QWidget;

namespace corvale::Colours {

// The colour for a name; the palette's text colour for a name it does not know.
QColor colour(std::string_view name, const QPalette& palette);
QColor colour(std::string_view name);
// Keeps the name on the widget and paints its text (foreground) in that colour; an empty name clears both.
void tag(QWidget* widget, std::string_view name);
// The bordered prominent look of a main button: filled with the accent colour, white text. Kept on the button
// as the property "buttonStyle" ("prominent") for tests.
void prominent(QAbstractButton* button);

}  // namespace corvale::Colours
