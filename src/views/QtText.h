#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace corvale {

inline QString qtext(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For buttons, actions, menus and tabs, where "&" marks a shortcut letter: every "&" of the text is shown.
inline QString actionText(QString text) { return text.replace('&', QStringLiteral("&&")); }
inline QString actionText(std::string_view text) { return actionText(qtext(text)); }
inline QString actionText(const char* text) { return actionText(std::string_view(text)); }

// For window titles, where Qt takes "[*]" for the place of a modified document's mark and drops it otherwise:
// every "[*]" of the text is shown.
inline QString windowTitleText(QString text) { return text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")); }

// For tooltips that carry names or messages. A tooltip is read as rich text whenever it looks like markup, so a
// name like "<b>x</b>" would show bold; escaped inside a paragraph that keeps spaces and line breaks, it shows
// exactly as written. No text, no tooltip.
inline QString plainToolTip(std::string_view text) {
  if (text.empty()) return {};
  return QStringLiteral("<p style='white-space:pre-wrap'>") + qtext(text).toHtmlEscaped() + QStringLiteral("</p>");
}

// Every line break of `text` (CR+LF, a lone CR or LF, U+2028, U+2029) as the one character `with`.
inline QString lineBreaksAs(QString text, QChar with) {
  text.replace(QStringLiteral("\r\n"), QString(with));
  for (QChar end : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
    text.replace(end, with);
  return text;
}

inline std::string stdtext(const QString& text) { return text.toStdString(); }

}  // namespace corvale
