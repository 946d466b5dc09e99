#pragma once

// Draws the symbol names of presenters/SymbolTable.h from the vendored SVGs, tinted with a colour name.
//   Symbols::set(label, "hammer.fill", "secondary", 16);   // a QLabel showing the symbol
//   Symbols::set(button, "plus", "", 16);                    // a button's icon (empty colour: the text colour)
// Both keep "symbolName" and "colourName" as widget properties for tests, and redraw only when they change.

#include <QIcon>
#include <QPixmap>
#include <string_view>

class QAbstractButton;
class QAction;
class QLabel;

namespace corvale::Symbols {

// Null for a name the table does not know. Pixmaps are cached per name, colour, size and pixel ratio.
QPixmap pixmap(std::string_view symbol, std::string_view colourName, int size, qreal devicePixelRatio = 1.0);
QIcon icon(std::string_view symbol, std::string_view colourName = {});

void set(QLabel* label, std::string_view symbol, std::string_view colourName, int size);
void set(QAbstractButton* button, std::string_view symbol, std::string_view colourName, int size);
void set(QAction* action, std::string_view symbol, std::string_view colourName = {});

}  // namespace corvale::Symbols
