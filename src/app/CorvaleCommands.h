#pragma once

#include "views/RootStore.h"
#include "views/Workspace.h"

#include <QObject>
#include <functional>
#include <vector>

class QAction;
class QMenuBar;

namespace corvale {

// The menu commands: Check for Updates…, Add Project…, the Build menu driving the selected project (off while
// a floor is in force), Help's two links, and Settings… and Quit, which the shell answers.
class CorvaleCommands final : public QObject {
 public:
  struct Handlers {
    std::function<void()> showSettings;
    std::function<void()> requestQuit;
  };

  CorvaleCommands(RootStore store, Workspace workspace, Handlers handlers, QMenuBar* menuBar);

  // Sends the project action to the selected project; nothing under a floor or without a selection.
  void sendToSelectedProject(const ProjectFeature::Action& action) const;
  const std::vector<QAction*>& buildActions() const { return m_buildActions; }

 private:
  RootStore m_store;
  Workspace m_workspace;
  Handlers m_handlers;
  std::vector<QAction*> m_buildActions;
};

}  // namespace corvale
