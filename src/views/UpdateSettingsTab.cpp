/*
 * Builds the update settings form over the shared update store: a checkbox for automatic checks,
 * the last-checked and version rows, and a Check Now button with a busy bar and a Release Notes
 * button. User input goes to the store as actions. bindSlice passes each new presentation to
 * render, which updates only the checkbox, the last-checked text, the button's enabled state and
 * the progress bar. The footer and version text are read once, when the tab is built.
 */
#include "views/UpdateSettingsTab.h"

#include "support/AppInfo.h"
#include "views/Binding.h"
#include "views/QtText.h"
#include "views/SettingsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Combines the store's state with the app's version, build and manifest address into the
// presentation that both the first build and later renders use.
UpdateSettingsPresentation present(const UpdateFeature::State& state) {
  return UpdateSettingsPresenter{.automaticChecks = state.automaticChecks.get(),
                                 .lastCheckedAt = state.lastCheckedAt.get(),
                                 .isChecking = state.isChecking,
                                 .version = AppInfo::version(),
                                 .build = AppInfo::build(),
                                 .manifestURL = AppInfo::updateManifestURL()}
      .present();
}

}  // namespace

UpdateSettingsTab::UpdateSettingsTab(UpdateStore store, Workspace workspace, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_workspace(std::move(workspace)) {
  auto* form = new SettingsForm;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);

  // A store whose state is gone gives a default presentation, so the footer and version start from
  // its empty values.
  auto first = m_store.exists() ? present(m_store.state()) : UpdateSettingsPresentation{};
  auto* rows = form->addSection({}, QString::fromStdString(first.footer));
  m_automatic = new QCheckBox(actionText("Check for updates automatically"));
  m_automatic->setObjectName("updateSettings.automatic");
  connect(m_automatic, &QCheckBox::clicked, this,
          [this](bool checked) { m_store.send(UpdateFeature::AutomaticChecksToggled{checked}); });
  rows->addWidget(m_automatic);
  m_lastChecked = SettingsForm::plainLabel({}, "secondary");
  m_lastChecked->setObjectName("updateSettings.lastChecked");
  rows->addWidget(SettingsForm::labelledRow("Last checked", m_lastChecked));
  auto* version = SettingsForm::plainLabel(QString::fromStdString(first.thisVersion), "secondary");
  version->setObjectName("updateSettings.thisVersion");
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  rows->addWidget(SettingsForm::labelledRow("This version", version));

  auto* actions = form->addSection();
  auto* line = new QHBoxLayout;
  m_checkNow = new QPushButton(actionText("Check Now"));
  m_checkNow->setObjectName("updateSettings.checkNow");
  connect(m_checkNow, &QPushButton::clicked, this, [this] { m_store.send(UpdateFeature::CheckTapped{}); });
  m_progress = new QProgressBar;
  m_progress->setObjectName("updateSettings.progress");
  // A range of 0 to 0 makes the bar an indeterminate busy indicator.
  m_progress->setRange(0, 0);
  m_progress->setTextVisible(false);
  m_progress->setFixedSize(48, 8);
  auto* releaseNotes = new QPushButton(actionText("Release Notes"));
  releaseNotes->setObjectName("updateSettings.releaseNotes");
  // This opens AppInfo::websiteURL through the workspace; it does not go through the store.
  connect(releaseNotes, &QPushButton::clicked, this, [this] { m_workspace.openURL(AppInfo::websiteURL()); });
  line->addWidget(m_checkNow);
  line->addWidget(m_progress);
  line->addStretch(1);
  line->addWidget(releaseNotes);
  actions->addLayout(line);
  form->finish();

  bindSlice(this, m_store, present, [this](const UpdateSettingsPresentation& shown) { render(shown); });
}

void UpdateSettingsTab::render(const UpdateSettingsPresentation& shown) {
  if (m_automatic->isChecked() != shown.automaticChecks) {
    // The blocker keeps the programmatic change from emitting toggled; the store hears only
    // clicked, which setChecked does not emit.
    QSignalBlocker block(m_automatic);
    m_automatic->setChecked(shown.automaticChecks);
  }
  QString lastChecked = QString::fromStdString(shown.lastChecked);
  // Each widget is written only when its value differs, so repeated renders of the same
  // presentation change nothing.
  if (m_lastChecked->text() != lastChecked) m_lastChecked->setText(lastChecked);
  if (m_checkNow->isEnabled() != shown.checkNowEnabled) m_checkNow->setEnabled(shown.checkNowEnabled);
  // isVisibleTo(this) reads the bar's own shown flag even while the tab is hidden, so the
  // comparison holds before the tab is first shown.
  if (m_progress->isVisibleTo(this) != shown.showsProgress) m_progress->setVisible(shown.showsProgress);
}

}  // namespace corvale
