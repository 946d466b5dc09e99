/*
 * Shows one project's simulator controls: boot and open buttons and a maintenance button that pops
 * up a menu with a footprint summary, reduce, restore and erase. Each click or menu choice sends a
 * ProjectFeature action to the project store. bindSlice feeds
 * StatusRowPresenter::simulatorControls into a lambda that sets the enabled state of boot,
 * maintenance, reduce and restore, and shows or hides the summary with its divider. Open and erase
 * keep their state as built.
 */
#include "views/SimulatorControlsView.h"

#include "presenters/StatusRowPresenter.h"
#include "views/Binding.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace corvale {

using Presenter = StatusRowPresenter;

namespace {

// The help text serves as both tooltip and accessible name; the button has no parent until the row
// layout takes it.
QToolButton* iconButton(const char* name, std::string_view symbol, std::string_view help) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setToolTip(qtext(help));
  button->setAccessibleName(qtext(help));
  Symbols::set(button, symbol, "", 14);
  return button;
}

// Both helpers change the state only when it differs, so repeated presentations leave unchanged
// items alone.
void enableWidget(QWidget* widget, bool enabled) {
  if (widget->isEnabled() != enabled) widget->setEnabled(enabled);
}

void enableAction(QAction* action, bool enabled) {
  if (action->isEnabled() != enabled) action->setEnabled(enabled);
}

}  // namespace

SimulatorControlsView::SimulatorControlsView(ProjectStore store, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);

  m_boot = iconButton("bootSimulator", Presenter::bootSymbol, Presenter::bootHelp);
  m_open = iconButton("openSimulator", Presenter::openSymbol, Presenter::openHelp);
  m_maintenance = iconButton("simulatorMaintenance", Presenter::maintenanceSymbol, Presenter::maintenanceHelp);
  // Replaces the accessible name iconButton gave from the help text.
  m_maintenance->setAccessibleName(qtext(Presenter::maintenanceName));
  // A click opens the menu at once instead of emitting clicked.
  m_maintenance->setPopupMode(QToolButton::InstantPopup);
  // Hides the drop-down arrow so the button looks like the other two.
  m_maintenance->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");

  // Parented to the button, so it is deleted with it.
  auto* menu = new QMenu(m_maintenance);
  menu->setObjectName("simulatorMaintenanceMenu");
  m_summary = menu->addAction(QString());
  m_summary->setObjectName("simulatorFootprintSummary");
  // The summary is information only; disabled, it cannot be triggered.
  m_summary->setEnabled(false);
  m_summaryDivider = menu->addSeparator();
  m_reduce = menu->addAction(actionText(Presenter::reduceTitle));
  m_reduce->setObjectName("reduceSimulatorMemory");
  Symbols::set(m_reduce, Presenter::reduceSymbol);
  m_restore = menu->addAction(actionText(Presenter::restoreTitle));
  m_restore->setObjectName("restoreBackgroundServices");
  Symbols::set(m_restore, Presenter::restoreSymbol);
  menu->addSeparator();
  m_erase = menu->addAction(actionText(Presenter::eraseTitle));
  m_erase->setObjectName("eraseSimulator");
  m_maintenance->setMenu(menu);

  row->addWidget(m_boot);
  row->addWidget(m_open);
  row->addWidget(m_maintenance);

  connect(m_boot, &QToolButton::clicked, this, [this] { m_store.send(ProjectFeature::BootSimulatorTapped{}); });
  connect(m_open, &QToolButton::clicked, this, [this] { m_store.send(ProjectFeature::OpenSimulatorAppTapped{}); });
  connect(m_reduce, &QAction::triggered, this, [this] { m_store.send(ProjectFeature::SlimSimulatorTapped{}); });
  connect(m_restore, &QAction::triggered, this, [this] { m_store.send(ProjectFeature::RestoreSimulatorTapped{}); });
  connect(m_erase, &QAction::triggered, this, [this] { m_store.send(ProjectFeature::EraseSimulatorTapped{}); });

  // The summary and its divider are shown or hidden together; the text is replaced only when it
  // differs.
  bindSlice(this, m_store, &Presenter::simulatorControls, [this](const Presenter::SimulatorControls& controls) {
    enableWidget(m_boot, controls.bootEnabled);
    // Disabling the maintenance button also shuts off its whole menu.
    enableWidget(m_maintenance, controls.maintenanceEnabled);
    m_summary->setVisible(controls.summary.has_value());
    m_summaryDivider->setVisible(controls.summary.has_value());
    if (controls.summary && m_summary->text() != actionText(*controls.summary))
      m_summary->setText(actionText(*controls.summary));
    enableAction(m_reduce, controls.reduceEnabled);
    enableAction(m_restore, controls.restoreEnabled);
  });
}

}  // namespace corvale
