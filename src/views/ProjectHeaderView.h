#pragma once

#include "presenters/ProjectDetailPresenter.h"
#include "views/ProjectStore.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QToolButton;

namespace corvale {

class DestinationPickerView;

// The two header rows: scheme, configuration, Attach and Refresh; then the destination and the simulator controls.
class ProjectHeaderView : public QWidget {
  Q_OBJECT

 public:
  explicit ProjectHeaderView(ProjectStore store, QWidget* parent = nullptr);

  DestinationPickerView* destinationPicker() const { return m_destination; }

 private:
  void render(const ProjectDetailPresenter::Header& header);

  ProjectStore m_store;
  QComboBox* m_scheme;
  QComboBox* m_configuration;
  QCheckBox* m_attach;
  QToolButton* m_refresh;
  DestinationPickerView* m_destination;
};

}  // namespace corvale
