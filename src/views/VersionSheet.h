#pragma once

#include "views/ProjectStore.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvale {

// "App Version": the marketing version and build number of the project file; up exactly while the project is
// editing its version. Escape cancels, Return saves.
class VersionSheet : public QDialog {
  Q_OBJECT

 public:
  explicit VersionSheet(ProjectStore store, QWidget* parent);

 private:
  ProjectStore m_store;
  QLabel* m_projectName;
  QLineEdit* m_marketing;
  QLineEdit* m_build;
  bool m_closingForState = false;
};

}  // namespace corvale
