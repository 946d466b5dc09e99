/*
 * Builds the project toolbar's actions and menus; each action sends one ProjectFeature action
 * through send, which drops it when there is no store or the store no longer exists. setProject
 * swaps the observed store and setBuildingPaused changes the pause flag, and both end in render.
 * render recomputes visibility and enablement from Presenter::toolbar over the current state and
 * flag; with no state, every project control is hidden.
 */
#include "views/ProjectToolbar.h"

#include "presenters/ProjectToolbarPresenter.h"
#include "views/Colours.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QMenu>
#include <QToolButton>

namespace corvale {

using Presenter = ProjectToolbarPresenter;

namespace {

// Sets the object name and symbol, then returns the same action so it can be stored on one line.
QAction* labelled(QAction* action, const char* name, std::string_view symbol, std::string_view colour = {}) {
  action->setObjectName(name);
  Symbols::set(action, symbol, colour);
  return action;
}

// The button opens its menu on any click and has no action of its own; the returned QAction is
// what render shows or hides.
QAction* menuButton(QToolBar* bar, QMenu* menu, const char* name, std::string_view title, std::string_view symbol) {
  menu->setObjectName(QString(name) + "Menu");
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setText(actionText(title));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setMenu(menu);
  Symbols::set(button, symbol, "", 16);
  return bar->addWidget(button);
}

// Each setter changes the action only when the value differs, which avoids sending change signals
// for nothing.
void enableAction(QAction* action, bool enabled) {
  if (action->isEnabled() != enabled) action->setEnabled(enabled);
}

void showAction(QAction* action, bool visible) {
  if (action->isVisible() != visible) action->setVisible(visible);
}

}  // namespace

ProjectToolbar::ProjectToolbar(QWidget* parent) : QToolBar(parent) {
  setObjectName("projectToolbar");
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  m_openInXcode = labelled(addAction(actionText(Presenter::openInXcodeTitle)), "openInXcode", Presenter::openInXcodeSymbol);
  m_openInXcode->setToolTip(qtext(Presenter::openInXcodeHelp));

  auto* distribute = new QMenu(this);
  m_archive = labelled(distribute->addAction(actionText(Presenter::archiveTitle)), "archive", Presenter::archiveSymbol);
  m_setVersion = labelled(distribute->addAction(actionText(Presenter::setVersionTitle)), "setVersion", Presenter::setVersionSymbol);
  m_distribute = menuButton(this, distribute, "distribute", Presenter::distributeTitle, Presenter::distributeSymbol);

  auto* reset = new QMenu(this);
  // One item per reset kind, in allResetKinds order; render pairs m_resetItems and the presenter's
  // resetItems by that position.
  for (auto kind : allResetKinds) {
    QAction* item = reset->addAction(actionText(title(kind)));
    item->setObjectName(QStringLiteral("reset:") + qtext(rawValue(kind)));
    Symbols::set(item, systemImage(kind));
    connect(item, &QAction::triggered, this, [this, kind] { send(ProjectFeature::ResetTapped{kind}); });
    m_resetItems.push_back(item);
  }
  reset->addSeparator();
  m_clearLog = labelled(reset->addAction(actionText(Presenter::clearLogTitle)), "clearLog", Presenter::clearLogSymbol);
  m_reset = menuButton(this, reset, "resetMenuButton", Presenter::resetTitle, Presenter::resetSymbol);

  m_build = labelled(addAction(actionText(Presenter::buildTitle)), "build", Presenter::buildSymbol);
  m_buildAndRun = labelled(addAction(actionText(Presenter::buildAndRunTitle)), "buildAndRun", Presenter::buildAndRunSymbol);
  m_stop = labelled(addAction(actionText(Presenter::stopTitle)), "stop", Presenter::stopSymbol, Presenter::stopColour);
  // widgetForAction can return null, so the Stop button is named and coloured only if it exists.
  if (auto* stopButton = widgetForAction(m_stop)) {
    stopButton->setObjectName("stopButton");
    Colours::tag(stopButton, Presenter::stopColour);
  }

  connect(m_openInXcode, &QAction::triggered, this, [this] { send(ProjectFeature::OpenInXcodeTapped{}); });
  connect(m_archive, &QAction::triggered, this, [this] { send(ProjectFeature::ArchiveTapped{}); });
  connect(m_setVersion, &QAction::triggered, this, [this] { send(ProjectFeature::EditVersionTapped{}); });
  connect(m_clearLog, &QAction::triggered, this, [this] { send(ProjectFeature::ClearLogTapped{}); });
  connect(m_build, &QAction::triggered, this, [this] { send(ProjectFeature::BuildTapped{}); });
  connect(m_buildAndRun, &QAction::triggered, this, [this] { send(ProjectFeature::BuildAndRunTapped{}); });
  connect(m_stop, &QAction::triggered, this, [this] { send(ProjectFeature::StopTapped{}); });
  render();
}

void ProjectToolbar::setProject(std::optional<ProjectStore> store) {
  // The old observation is dropped before the store is replaced, so updates from the previous
  // project stop reaching render.
  m_observation = Connection();
  m_store = std::move(store);
  if (m_store)
    m_observation = m_store->observe(
        [paused = &m_paused](const ProjectFeature::State& s) { return Presenter::toolbar(s, *paused); },
        [this](const Presenter::Toolbar&) { render(); });
  // Renders at once for the new store, or hides everything when the store is nullopt.
  render();
}

void ProjectToolbar::setBuildingPaused(bool paused) {
  if (m_paused == paused) return;
  m_paused = paused;
  render();
}

void ProjectToolbar::send(const ProjectFeature::Action& action) {
  if (m_store && m_store->exists()) m_store->send(action);
}

void ProjectToolbar::render() {
  const ProjectFeature::State* state = m_store ? m_store->find() : nullptr;
  // Open in Xcode, Distribute and Reset show whenever there is a state; their enabled state is not
  // changed here.
  for (QAction* action : {m_openInXcode, m_distribute, m_reset}) showAction(action, state != nullptr);
  if (!state) {
    for (QAction* action : {m_build, m_buildAndRun, m_stop}) showAction(action, false);
    return;
  }
  auto toolbar = Presenter::toolbar(*state, m_paused);
  // Stop takes the place of Build and Build & Run, so only one of the two groups is visible.
  showAction(m_stop, toolbar.showsStop);
  showAction(m_build, !toolbar.showsStop);
  showAction(m_buildAndRun, !toolbar.showsStop);
  enableAction(m_build, toolbar.buildEnabled);
  enableAction(m_buildAndRun, toolbar.buildAndRunEnabled);
  enableAction(m_archive, toolbar.archiveEnabled);
  // Each reset item takes the enabled state at the same position in the presenter's list.
  for (std::size_t i = 0; i < m_resetItems.size(); ++i) enableAction(m_resetItems[i], toolbar.resetItems[i].enabled);
}

}  // namespace corvale
