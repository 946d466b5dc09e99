#pragma once

#include "presenters/SidebarPresenter.h"
#include "views/RootStore.h"
#include "views/Workspace.h"

#include <QWidget>
#include <functional>

class QListView;
class QMenu;
class QScrollArea;
class QToolButton;

namespace corvale {

class SidebarModel;
class SimulatorFootprintSection;

// The left pane: the projects (busy first) with their selection bound to the root, each row's context menu,
// the booted simulators' footprints, and the add and remove buttons.
class SidebarView final : public QWidget {
 public:
  SidebarView(RootStore store, Workspace workspace, std::function<std::uint64_t()> physicalMemory,
              QWidget* parent = nullptr);

  QListView* projectList() const { return m_list; }
  QScrollArea* scrollArea() const { return m_scroll; }
  SidebarModel* model() const { return m_model; }
  // The context menu of one row, as a right click opens it (the caller shows or deletes it).
  QMenu* makeContextMenu(const UUID& id, QWidget* parent);

 private:
  void render(const SidebarPresentation& presentation);
  void selectionMade();
  // The project rows take their full height: the whole list scrolls, not the rows alone.
  void fitListToRows();

  RootStore m_store;
  Workspace m_workspace;
  SidebarModel* m_model = nullptr;
  QScrollArea* m_scroll = nullptr;
  QListView* m_list = nullptr;
  QToolButton* m_add = nullptr;
  QToolButton* m_remove = nullptr;
  bool m_rendering = false;
};

}  // namespace corvale
