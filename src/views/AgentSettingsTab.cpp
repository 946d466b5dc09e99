/*
 * Builds a settings tab with a checkbox, a status label and a fixed routes label, and keeps the
 * first two in step with the shared enabled flag and the server's status. A click goes through
 * AgentSettingsPresenter::setEnabled with callbacks that start or stop the server. render() reads
 * both sources again whenever the status observation or the shared binding fires, and it blocks
 * the checkbox's signals while setting it.
 */
#include "views/AgentSettingsTab.h"

#include "presenters/AgentSettingsPresenter.h"
#include "views/QtText.h"
#include "views/SettingsForm.h"
#include "views/SharedBinding.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvale {

AgentSettingsTab::AgentSettingsTab(Shared<bool> isEnabled, AgentServer& server, QWidget* parent)
    : QWidget(parent), m_isEnabled(std::move(isEnabled)), m_server(server) {
  auto* form = new SettingsForm;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);

  // Presented once with placeholder input and the default port only for the routes text, which is
  // never updated after construction.
  auto shown = AgentSettingsPresenter::present(true, {}, AgentServer::defaultPort);
  auto* rows = form->addSection({}, AgentSettingsPresenter::footer);
  m_toggle = new QCheckBox(actionText(AgentSettingsPresenter::toggleTitle));
  m_toggle->setObjectName("agentSettings.enabled");
  rows->addWidget(m_toggle);
  // clicked is emitted for user clicks, not for setChecked, so render's own changes do not start
  // or stop the server.
  connect(m_toggle, &QCheckBox::clicked, this, [this](bool checked) {
    AgentSettingsPresenter::setEnabled(
        m_isEnabled, checked, [this] { m_server.start(); }, [this] { m_server.stop(); });
  });

  m_status = SettingsForm::plainLabel({}, "secondary", true);
  m_status->setObjectName("agentSettings.status");
  m_status->setAlignment(Qt::AlignRight);
  rows->addWidget(SettingsForm::labelledRow("Status", m_status));

  auto* routes = SettingsForm::plainLabel(QString::fromStdString(shown.routes));
  routes->setObjectName("agentSettings.routes");
  routes->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  routes->setTextInteractionFlags(Qt::TextSelectableByMouse);
  rows->addWidget(SettingsForm::labelledRow("Routes", routes));
  form->finish();

  // The status is told on the main thread; the switch may also change from another settings window.
  m_statusObservation = m_server.observeStatus([this](const std::string&) { render(); });
  bindShared(this, m_isEnabled, [this](bool) { render(); });
}

// Each widget is touched only when its shown value differs from the presented one.
void AgentSettingsTab::render() {
  auto shown = AgentSettingsPresenter::present(m_isEnabled.get(), m_server.statusDescription());
  if (m_toggle->isChecked() != shown.isEnabled) {
    // Blocks the checkbox's signals while render sets it.
    QSignalBlocker block(m_toggle);
    m_toggle->setChecked(shown.isEnabled);
  }
  QString status = QString::fromStdString(shown.status);
  if (m_status->text() != status) m_status->setText(status);
}

}  // namespace corvale
