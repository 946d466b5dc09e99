#pragma once

#include "views/ProjectStore.h"

#include <QWidget>

class QAction;
class QToolButton;

namespace corvale {

// Boot, Open Simulator and the "Simulator maintenance" menu beside the destination button.
class SimulatorControlsView : public QWidget {
  Q_OBJECT

 public:
  explicit SimulatorControlsView(ProjectStore store, QWidget* parent = nullptr);

 private:
  ProjectStore m_store;
  QToolButton* m_boot;
  QToolButton* m_open;
  QToolButton* m_maintenance;
  QAction* m_summary;
  QAction* m_summaryDivider;
  QAction* m_reduce;
  QAction* m_restore;
  QAction* m_erase;
};

}  // namespace corvale
