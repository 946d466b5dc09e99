#pragma once

#include "agent/AgentServer.h"
#include "features/AppFeature.h"
#include "views/ViewStore.h"
#include "views/Workspace.h"

#include <QTabWidget>

namespace corvale {

using RootViewStore = ViewStore<AppFeature::State, AppFeature::Action>;

// The settings window's content: the Updates, Simulators, Agents and Storage tabs. Every change takes effect at
// once; nothing is kept here but the shared values the tabs write.
class SettingsView final : public QTabWidget {
 public:
  SettingsView(RootViewStore store, SharedRegistry& registry, const Paths& paths, AgentServer& server,
               Workspace workspace, QWidget* parent = nullptr);
};

}  // namespace corvale
