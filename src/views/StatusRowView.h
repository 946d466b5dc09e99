#pragma once

#include "presenters/StatusRowPresenter.h"
#include "views/ProjectStore.h"

#include <QWidget>

class QLabel;
class QPropertyAnimation;

namespace corvale {

class ElidedLabel;

// Phase, elapsed time, issue counts and the status message of the shown project. No controls.
class StatusRowView : public QWidget {
  Q_OBJECT

 public:
  explicit StatusRowView(ProjectStore store, QWidget* parent = nullptr);

 private:
  void render(const StatusRowPresenter::Row& row);

  QLabel* m_symbol;
  QLabel* m_title;
  QLabel* m_elapsed;
  QLabel* m_errorSymbol;
  QLabel* m_errors;
  QLabel* m_warningSymbol;
  QLabel* m_warnings;
  ElidedLabel* m_message;
  QPropertyAnimation* m_pulse;
};

}  // namespace corvale
