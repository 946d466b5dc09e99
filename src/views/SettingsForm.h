#pragma once

// A settings tab's body in the grouped style: sections of rows on a raised panel, each with an optional header
// above and a caption-sized footer below, in a vertical scroll area.

#include <QScrollArea>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace corvale {

class SettingsForm final : public QScrollArea {
 public:
  explicit SettingsForm(QWidget* parent = nullptr);

  // Adds a section and returns the layout its rows go into. Empty header or footer: none.
  QVBoxLayout* addSection(const QString& header = {}, const QString& footer = {});
  // Keeps the sections at the top of a tall window.
  void finish();

  // A row with a title on the left and `value` on the right.
  static QWidget* labelledRow(const QString& title, QWidget* value);
  // Plain text (never rich), in a text style and colour name.
  static QLabel* plainLabel(const QString& text, const char* colourName = "", bool wraps = false);

 private:
  QVBoxLayout* m_sections;
};

}  // namespace corvale
