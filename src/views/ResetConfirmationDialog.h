#pragma once

#include "views/ProjectStore.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace corvale {

// Asks before a drastic reset step; up exactly while the project has a pending reset. Escape or closing cancels;
// Return confirms nothing.
class ResetConfirmationDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ResetConfirmationDialog(ProjectStore store, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void render(const std::optional<ResetKind>& pending);

  ProjectStore m_store;
  QLabel* m_title;
  QLabel* m_message;
  QPushButton* m_confirm;
  QPushButton* m_cancel;
  bool m_closingForState = false;
};

}  // namespace corvale
