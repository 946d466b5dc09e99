#pragma once

#include "features/UpdateFeature.h"
#include "presenters/UpdateSheetPresenter.h"
#include "views/ViewStore.h"
#include "views/Workspace.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvale {

using UpdateStore = ViewStore<UpdateFeature::State, UpdateFeature::Action>;

// The update sheet's content: a check in progress, an offer, a failed check or the confirmation that this is
// the latest version, over a footer with the automatic-check setting and the buttons.
class UpdateView final : public QWidget {
 public:
  UpdateView(UpdateStore store, Workspace workspace, std::function<void()> onDismiss, QWidget* parent = nullptr);
  // The ideal size; the sheet may be resized between the minimum and maximum heights.
  QSize sizeHint() const override { return {minimumWidth(), 300}; }

 private:
  QWidget* makeChecking();
  QWidget* makeAvailable();
  QWidget* makeFailure();
  QWidget* makeUpToDate();
  QWidget* makeFooter();
  void render(const UpdateSheetPresentation& shown);
  void download();

  UpdateStore m_store;
  Workspace m_workspace;
  std::function<void()> m_onDismiss;
  std::string m_downloadURL;

  QWidget* m_checking = nullptr;
  QWidget* m_available = nullptr;
  QLabel* m_headline = nullptr;
  QLabel* m_detailLine = nullptr;
  QWidget* m_notes = nullptr;
  QVBoxLayout* m_noteRows = nullptr;
  std::vector<std::string> m_shownNotes;
  QWidget* m_failure = nullptr;
  QLabel* m_failureMessage = nullptr;
  QWidget* m_upToDate = nullptr;
  QLabel* m_upToDateDetail = nullptr;

  QCheckBox* m_automatic = nullptr;
  QPushButton* m_close = nullptr;
  QPushButton* m_skip = nullptr;
  QPushButton* m_later = nullptr;
  QPushButton* m_download = nullptr;
};

}  // namespace corvale
