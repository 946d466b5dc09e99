#include "app/CorvaleCommands.h"

#include "presenters/BuildMenuPresenter.h"
#include "support/AppInfo.h"
#include "views/Binding.h"
#include "views/QtText.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace corvale {

CorvaleCommands::CorvaleCommands(RootStore store, Workspace workspace, Handlers handlers, QMenuBar* menuBar)
    : QObject(menuBar), m_store(std::move(store)), m_workspace(std::move(workspace)), m_handlers(std::move(handlers)) {
  // On macOS the roles move these into the application menu; elsewhere this menu holds them.
  QMenu* app = menuBar->addMenu(actionText("Corvale"));
  app->setObjectName("appMenu");
  QAction* check = app->addAction(actionText("Check for Updates…"));
  check->setObjectName("checkForUpdates");
  check->setMenuRole(QAction::ApplicationSpecificRole);
  connect(check, &QAction::triggered, this, [this] { m_store.send(AppFeature::CheckForUpdatesTapped{}); });
  QAction* settings = app->addAction(actionText("Settings…"));
  settings->setObjectName("settings");
  settings->setMenuRole(QAction::PreferencesRole);
  settings->setShortcut(QKeySequence("Ctrl+,"));
  connect(settings, &QAction::triggered, this, [this] { if (m_handlers.showSettings) m_handlers.showSettings(); });
  app->addSeparator();
  QAction* quit = app->addAction(actionText("Quit Corvale"));
  quit->setObjectName("quit");
  quit->setMenuRole(QAction::QuitRole);
  quit->setShortcut(QKeySequence("Ctrl+Q"));
  connect(quit, &QAction::triggered, this, [this] { if (m_handlers.requestQuit) m_handlers.requestQuit(); });

  QMenu* file = menuBar->addMenu(actionText("File"));
  file->setObjectName("fileMenu");
  QAction* add = file->addAction(actionText("Add Project…"));
  add->setObjectName("addProject");
  add->setShortcut(QKeySequence("Ctrl+O"));
  connect(add, &QAction::triggered, this, [this] { m_store.send(AppFeature::AddProjectTapped{}); });

  QMenu* build = menuBar->addMenu(actionText(BuildMenuPresenter::title));
  build->setObjectName("buildMenu");
  for (const BuildMenuItem& item : BuildMenuPresenter::items()) {
    if (item.dividerBefore) build->addSeparator();
    QAction* action = build->addAction(actionText(item.title));
    action->setObjectName(QString::fromStdString(item.objectName));
    action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
    BuildMenuItem::Command command = item.command;
    connect(action, &QAction::triggered, this,
            [this, command] { sendToSelectedProject(BuildMenuPresenter::action(command)); });
    m_buildActions.push_back(action);
  }
  bindSlice(this, m_store, [](const AppFeature::State& state) { return state.requiredUpdate.has_value(); },
            [this](bool floor) {
              bool enabled = BuildMenuPresenter::itemsEnabled(floor);
              for (QAction* action : m_buildActions)
                if (action->isEnabled() != enabled) action->setEnabled(enabled);
            });

  QMenu* help = menuBar->addMenu(actionText("Help"));
  help->setObjectName("helpMenu");
  QAction* helpPage = help->addAction(actionText("Corvale Help"));
  helpPage->setObjectName("corvaleHelp");
  connect(helpPage, &QAction::triggered, this, [this] { m_workspace.openURL(AppInfo::websiteURL()); });
  QAction* support = help->addAction(actionText("Contact Support"));
  support->setObjectName("contactSupport");
  connect(support, &QAction::triggered, this, [this] { m_workspace.openURL(AppInfo::supportMailURL()); });
}

void CorvaleCommands::sendToSelectedProject(const ProjectFeature::Action& action) const {
  const AppFeature::State& state = m_store.state();
  if (state.requiredUpdate) return;
  if (!state.selectedProjectID) return;
  m_store.send(AppFeature::ProjectsAction{*state.selectedProjectID, action});
}

}  // namespace corvale
