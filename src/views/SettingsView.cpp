/*
 * Builds one page per entry of SettingsTab::all, in that order, each titled and given an icon from
 * its entry.
 */
#include "views/SettingsView.h"

#include "presenters/AgentSettingsPresenter.h"
#include "presenters/SettingsTabs.h"
#include "support/StoragePaths.h"
#include "views/AgentSettingsTab.h"
#include "views/QtText.h"
#include "views/SimulatorSettingsTab.h"
#include "views/StorageSettingsTab.h"
#include "views/Symbols.h"
#include "views/UpdateSettingsTab.h"

namespace corvale {

SettingsView::SettingsView(UpdateStore updates, SharedRegistry& registry, const Paths& paths, AgentServer& server,
                           Workspace workspace, QWidget* parent)
    : QTabWidget(parent) {
  setObjectName("settings");
  setFixedSize(480, 380);
  setDocumentMode(true);
  // The entry's id picks the page; any id other than updates, simulators or agents gets the
  // storage tab.
  for (const auto& tab : SettingsTab::all()) {
    QWidget* page = nullptr;
    if (tab.id == "updates") {
      page = new UpdateSettingsTab(updates, workspace);
    } else if (tab.id == "simulators") {
      // The simulator settings are a shared value backed by the simulators file, handed to the
      // tab.
      page = new SimulatorSettingsTab(
          registry.fileStorage<SlimSettings>(StoragePaths{paths}.simulatorsFile().string(), SlimSettings{}));
    } else if (tab.id == "agents") {
      page = new AgentSettingsTab(registry.appStorage<bool>(AgentSettingsPresenter::enabledKey, true), server);
    } else {
      page = new StorageSettingsTab(paths, workspace);
    }
    // Object names follow the id, e.g. "settings.agents".
    page->setObjectName(QString::fromStdString("settings." + tab.id));
    // actionText keeps any "&" in a tab title literal.
    addTab(page, Symbols::icon(tab.symbol), actionText(tab.title));
  }
}

}  // namespace corvale
