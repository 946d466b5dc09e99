#pragma once

// The system's named text styles, scaled from the application font (the body size), so sheets and forms read
// the same on every platform.

class QWidget;

namespace corvale {

enum class TextStyle { title2, title3, headline, body, callout, subheadline, caption };
enum class TextWeight { regular, medium, semibold, bold };

void applyTextStyle(QWidget* widget, TextStyle style, TextWeight weight = TextWeight::regular);

}  // namespace corvale
