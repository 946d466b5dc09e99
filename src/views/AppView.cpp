/*
 * Main window content: a splitter holding the sidebar and a detail pane, plus a forced-update
 * overlay that stays hidden until a minimum version is required. The constructor binds slices of
 * the root store state to four handlers, for the selected project, the import request, the active
 * sheet and the required update. Each handler rebuilds its part from the value it receives and
 * sends actions back to the store, so the store decides which project, sheet and floor are shown.
 * showDetail and showFloor share m_setBuildingPaused, so a project pane built while a floor is in
 * effect starts paused.
 */
#include "views/AppView.h"

#include "support/AppInfo.h"
#include "support/ProjectDiscovery.h"
#include "views/Binding.h"
#include "views/EmptyStateView.h"
#include "views/ForcedUpdateView.h"
#include "views/SidebarView.h"

#include <QDialog>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvale {

AppView::AppView(RootStore store, Environment environment, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_environment(std::move(environment)) {
  setObjectName("appView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_split = new QSplitter(Qt::Horizontal, this);
  m_split->setObjectName("appSplit");
  m_split->setChildrenCollapsible(false);
  m_split->setHandleWidth(1);
  m_split->setStyleSheet("QSplitter#appSplit::handle { background: palette(mid); }");
  m_sidebar = new SidebarView(m_store, m_environment.workspace, m_environment.physicalMemory, m_split);
  m_sidebar->setMinimumWidth(150);
  m_sidebar->setMaximumWidth(340);
  m_detailPane = new QWidget(m_split);
  m_detailPane->setObjectName("detailPane");
  m_detailPane->setMinimumWidth(170);
  m_detailLayout = new QVBoxLayout(m_detailPane);
  m_detailLayout->setContentsMargins(0, 0, 0, 0);
  m_split->addWidget(m_sidebar);
  m_split->addWidget(m_detailPane);
  m_split->setStretchFactor(0, 0);  // extra width goes to the detail pane
  m_split->setStretchFactor(1, 1);
  m_split->setSizes({230, 730});
  layout->addWidget(m_split);

  // The overlay's two actions: open the website, or quit when the environment provides
  // requestQuit.
  m_forcedUpdate = new ForcedUpdateView(
      [this] { m_environment.workspace.openURL(AppInfo::websiteURL()); },
      [this] { if (m_environment.requestQuit) m_environment.requestQuit(); }, this);
  m_forcedUpdate->hide();

  // What the detail pane shows: the selected project while it exists, otherwise the placeholder.
  bindSlice(this, m_store,
            [](const AppFeature::State& state) -> std::optional<UUID> {
              // A selection whose project is gone from the list falls back to the placeholder.
              if (state.selectedProjectID && state.projects.contains(*state.selectedProjectID)) return state.selectedProjectID;
              return std::nullopt;
            },
            [this](const std::optional<UUID>& shown) { showDetail(shown); });
  // The panel opens on a change to true only: a request while it is open opens no second one.
  new ObservationHolder(this, m_store.observe([](const AppFeature::State& state) { return state.isImportingFile; },
                                              [this](bool importing) { if (importing) presentOpenPanel(); }));
  bindSlice(this, m_store, [](const AppFeature::State& state) { return state.activeSheet; },
            [this](const std::optional<AppFeature::ActiveSheet>& sheet) { presentSheet(sheet); });
  bindSlice(this, m_store, [](const AppFeature::State& state) { return state.requiredUpdate; },
            [this](const std::optional<MinimumVersion>& floor) { showFloor(floor); });
}

void AppView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Un-minimising is spontaneous and restarts nothing.
  if (!event->spontaneous()) m_store.send(AppFeature::OnAppear{});
}

void AppView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the overlay covering the whole view, whether or not it is visible.
  m_forcedUpdate->setGeometry(rect());
}

// Tears down the current detail widget and toolbar before building the pane for the new selection
// or the placeholder.
void AppView::showDetail(const std::optional<UUID>& shown) {
  if (m_detail) {
    m_detailLayout->removeWidget(m_detail);
    m_detail->hide();
    m_detail->deleteLater();  // the old pane may be the sender of the action that got us here
    m_detail = nullptr;
  }
  // The toolbar's deletion is deferred like the detail widget's.
  if (m_toolbar) m_toolbar->deleteLater();
  m_toolbar = nullptr;
  m_setBuildingPaused = nullptr;
  if (shown) {
    ProjectPane pane = m_environment.projectPane(projectStore(m_store, *shown), m_detailPane);
    m_detail = pane.detail;
    m_toolbar = pane.toolbar;
    m_setBuildingPaused = pane.setBuildingPaused;
    // A pane built while an update is required starts with building paused.
    if (m_setBuildingPaused) m_setBuildingPaused(m_store.state().requiredUpdate.has_value());
  } else {
    m_detail = new EmptyStateView(m_store, m_detailPane);
  }
  m_detailLayout->addWidget(m_detail);
  m_detail->show();
  // Emitted with null for the placeholder, so the window drops the previous project's toolbar.
  emit projectToolbarChanged(m_toolbar);
}

void AppView::presentOpenPanel() {
  RootStore store = m_store;
  // The callback holds a copy of the store, not a pointer to this view.
  m_environment.picker.pick(window(), [store](std::vector<std::string> paths) {
    std::vector<std::filesystem::path> picked(paths.begin(), paths.end());
    store.send(AppFeature::ProjectsPicked{ProjectDiscovery::discover(picked)});
  });
}

void AppView::presentSheet(const std::optional<AppFeature::ActiveSheet>& sheet) {
  if (m_sheet) {
    // Closed because the state changed: nothing to send.
    m_closingSheet = true;
    QDialog* closing = m_sheet;
    // Cleared before done(), so the handler's "dialog != m_sheet" test also skips this dialog.
    m_sheet = nullptr;
    closing->done(QDialog::Rejected);
    closing->deleteLater();
    m_closingSheet = false;
  }
  if (!sheet) return;
  RootStore store = m_store;
  auto dismiss = [store] { store.send(AppFeature::SheetDismissed{}); };
  QDialog* dialog = m_environment.sheet(*sheet, m_store, dismiss, this);
  // The environment may return no dialog for a sheet; then none is tracked and nothing is shown.
  if (!dialog) return;
  m_sheet = dialog;
  dialog->setWindowModality(Qt::WindowModal);
  // Only a user-closed current sheet tells the store it was dismissed.
  connect(dialog, &QDialog::finished, this, [this, dialog, dismiss] {
    if (m_closingSheet || dialog != m_sheet) return;
    dismiss();
  });
  dialog->open();
}

void AppView::showFloor(const std::optional<MinimumVersion>& floor) {
  bool paused = floor.has_value();
  // When the floor clears, the old presentation stays set but the overlay is hidden.
  if (floor) m_forcedUpdate->setPresentation(ForcedUpdatePresentation::make(m_environment.currentVersion, floor->version));
  // Covered widgets must not be reachable by keyboard either.
  m_split->setEnabled(!paused);
  m_forcedUpdate->setVisible(paused);
  if (paused) {
    m_forcedUpdate->setGeometry(rect());
    m_forcedUpdate->raise();
    m_forcedUpdate->setFocus();
  }
  // The current project pane, if any, follows the same paused state.
  if (m_setBuildingPaused) m_setBuildingPaused(paused);
}

}  // namespace corvale
