#pragma once

#include <QWidget>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace corvale {

// One project's console text under a filter bar. Sends nothing: the text comes from the host through setText;
// the filter is this view's own and starts empty with each view. The text it is created with shows from the top;
// only later changes follow the tail.
class LogConsoleView : public QWidget {
  Q_OBJECT

 public:
  explicit LogConsoleView(const std::string& text = {}, QWidget* parent = nullptr);

  void setText(const std::string& text);
  QString filter() const;

 private:
  void refresh(bool textChanged);
  void scrollToEnd();

  QLineEdit* m_filter;
  QToolButton* m_clear;
  QPlainTextEdit* m_text;
  std::string m_source;  // as handed in
  std::string m_shown;   // what the document holds: the shown text with its line ends as line feeds
  bool m_placeholder = false;
};

}  // namespace corvale
