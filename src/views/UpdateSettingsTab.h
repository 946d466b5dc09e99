#pragma once

#include "presenters/UpdateSettingsPresenter.h"
#include "views/UpdateView.h"
#include "views/Workspace.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace corvale {

// Automatic checks, when the last check ended, this version, and a check by hand in the same update state the
// update sheet shows.
class UpdateSettingsTab final : public QWidget {
 public:
  UpdateSettingsTab(UpdateStore store, Workspace workspace, QWidget* parent = nullptr);

 private:
  void render(const UpdateSettingsPresentation& shown);

  UpdateStore m_store;
  Workspace m_workspace;
  QCheckBox* m_automatic = nullptr;
  QLabel* m_lastChecked = nullptr;
  QPushButton* m_checkNow = nullptr;
  QProgressBar* m_progress = nullptr;
};

}  // namespace corvale
