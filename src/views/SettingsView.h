#pragma once

#include "agent/AgentServer.h"
#include "runtime/Shared.h"
#include "support/Paths.h"
#include "views/UpdateView.h"
#include "views/Workspace.h"

#include <QTabWidget>

namespace corvale {

// The settings window's content: the Updates, Simulators, Agents and Storage tabs. Every change takes effect at
// once; nothing is kept here but the shared values the tabs write. `updates` is the root store's update part, the
// same state the update sheet shows.
class SettingsView final : public QTabWidget {
 public:
  SettingsView(UpdateStore updates, SharedRegistry& registry, const Paths& paths, AgentServer& server,
               Workspace workspace, QWidget* parent = nullptr);
};

}  // namespace corvale
