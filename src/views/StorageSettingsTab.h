#pragma once

#include "support/Paths.h"
#include "views/Workspace.h"

#include <QWidget>

namespace corvale {

// Where Corvale keeps its files, each folder revealed on a click, and a way to reach support.
class StorageSettingsTab final : public QWidget {
 public:
  StorageSettingsTab(const Paths& paths, Workspace workspace, QWidget* parent = nullptr);

 private:
  Workspace m_workspace;
};

}  // namespace corvale
