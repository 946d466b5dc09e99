#pragma once

#include "views/Ask.h"
#include "views/ProjectPane.h"
#include "views/ProjectPicker.h"
#include "views/RootStore.h"
#include "views/SheetHost.h"
#include "views/Workspace.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QDialog;
class QSplitter;
class QToolBar;
class QVBoxLayout;

namespace corvale {

class ForcedUpdateView;
class SidebarView;

// The main window's content: the sidebar and the detail pane side by side, the add-projects panel when the root
// asks for it, the root's sheet, and the forced-update screen over everything while a floor is in force.
class AppView final : public QWidget {
  Q_OBJECT
 public:
  struct Environment {
    Workspace workspace;
    ProjectPicker picker;
    ProjectPaneFactory projectPane = placeholderProjectPane;
    SheetFactory sheet = placeholderSheet;
    std::function<void()> requestQuit;            // the same request as the Quit command
    std::function<std::uint64_t()> physicalMemory;
    std::string currentVersion;                   // handed to the forced-update screen
  };

  AppView(RootStore store, Environment environment, QWidget* parent = nullptr);

  SidebarView* sidebar() const { return m_sidebar; }
  QWidget* detail() const { return m_detail; }
  QDialog* sheet() const { return m_sheet; }
  ForcedUpdateView* forcedUpdate() const { return m_forcedUpdate; }

 signals:
  // The selected project's toolbar for the window's toolbar area; null when no project is shown.
  void projectToolbarChanged(QToolBar* toolbar);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showDetail(const std::optional<UUID>& shown);
  void presentSheet(const std::optional<AppFeature::ActiveSheet>& sheet);
  void showFloor(const std::optional<MinimumVersion>& floor);
  void presentOpenPanel();

  RootStore m_store;
  Environment m_environment;
  QSplitter* m_split = nullptr;
  SidebarView* m_sidebar = nullptr;
  QWidget* m_detailPane = nullptr;
  QVBoxLayout* m_detailLayout = nullptr;
  QWidget* m_detail = nullptr;
  QPointer<QToolBar> m_toolbar;
  std::function<void(bool)> m_setBuildingPaused;
  QPointer<QDialog> m_sheet;
  bool m_closingSheet = false;
  ForcedUpdateView* m_forcedUpdate = nullptr;
};

}  // namespace corvale
