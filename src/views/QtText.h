#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace corvale {

inline QString qtext(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For buttons, actions and menus, where "&" marks a shortcut letter.
inline QString actionText(std::string_view text) { return qtext(text).replace('&', QStringLiteral("&&")); }

inline std::string stdtext(const QString& text) { return text.toStdString(); }

}  // namespace corvale
