#pragma once

#include "views/ProjectStore.h"

#include <QToolBar>
#include <optional>

class QAction;
class QMenu;
class QToolButton;

namespace corvale {

// The shown project's toolbar group: Open in Xcode, Distribute, Reset, and Build with Build & Run or Stop. It
// lives in the window across project switches, so every action goes to the project bound last.
class ProjectToolbar : public QToolBar {
  Q_OBJECT

 public:
  explicit ProjectToolbar(QWidget* parent = nullptr);

  // The project whose state the items show and whose store they send to; none hides the group.
  void setProject(std::optional<ProjectStore> store);
  // A required update is in force: nothing that builds or resets may start.
  void setBuildingPaused(bool paused);

 private:
  void send(const ProjectFeature::Action& action);
  void render();

  std::optional<ProjectStore> m_store;
  Connection m_observation;
  bool m_paused = false;
  QAction* m_openInXcode;
  QAction* m_distribute;
  QAction* m_reset;
  QAction* m_archive;
  QAction* m_setVersion;
  std::vector<QAction*> m_resetItems;
  QAction* m_clearLog;
  QAction* m_build;
  QAction* m_buildAndRun;
  QAction* m_stop;
};

}  // namespace corvale
