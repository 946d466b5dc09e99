#pragma once

#include "views/RootStore.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace corvale {

// The detail pane while no project is selected: what to do next, and an "Add Project…" button.
class EmptyStateView final : public QWidget {
 public:
  explicit EmptyStateView(RootStore store, QWidget* parent = nullptr);

 private:
  QLabel* m_description = nullptr;
};

}  // namespace corvale
