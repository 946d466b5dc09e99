#pragma once

// The system's named text styles, scaled from the application font (the body size), so sheets and forms read
// the same on every platform.

class QLabel;
class QString;
class QWidget;

namespace corvale {

enum class TextStyle { title2, title3, headline, body, callout, subheadline, caption };
enum class TextWeight { regular, medium, semibold, bold };

void applyTextStyle(QWidget* widget, TextStyle style, TextWeight weight = TextWeight::regular);
// A label that shows its text as given (never as markup) in a text style and, unless empty, a colour name.
QLabel* styledLabel(const QString& text, TextStyle style, TextWeight weight = TextWeight::regular,
                    const char* colour = "", bool wraps = true);

}  // namespace corvale
