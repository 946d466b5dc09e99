#pragma once

// The parts the sheets share: content that scrolls above a divider and a footer that stays put, with a caption
// or checkbox on the footer's left and the buttons on its right.

#include <functional>

class QProgressBar;
class QPushButton;
class QWidget;

namespace corvale::SheetLayout {

// Lays out `sheet`: `content` in a scroll area that takes the height, then a divider and `footer`.
void frame(QWidget* sheet, QWidget* content, QWidget* footer);
// A footer row with `leading` on its left; footerButton adds the buttons after it, left to right.
QWidget* footer(QWidget* leading);
// A button on the footer's right; Return presses it only through onReturn or when it is made the default.
QPushButton* footerButton(QWidget* footer, const char* title, const char* name);
// Return and Enter call `press` wherever the focus is in the sheet's window.
void onReturn(QWidget* sheet, std::function<void()> press);
// The small indeterminate bar beside a "looking"/"checking" text.
QProgressBar* spinner();

}  // namespace corvale::SheetLayout
