#pragma once

#include "views/ProjectPane.h"
#include "views/ProjectStore.h"

#include <QWidget>

class QPushButton;
class QSplitter;

namespace corvale {

class IssuesListView;
class LogConsoleView;
class ProjectHeaderView;

// The detail pane for one project: header rows, status row, the issues list and the log console, the reset
// confirmation and the version sheet. Made afresh for each shown project, so its local state (the destination
// popover, the log filter) starts over.
class ProjectDetailView : public QWidget {
  Q_OBJECT

 public:
  explicit ProjectDetailView(ProjectStore store, QWidget* parent = nullptr);
  // A replaced view may never see a hide, so it says goodbye itself: the log refresh must not outlive it.
  ~ProjectDetailView() override;

  UUID projectID() const { return m_projectID; }
  ProjectHeaderView* header() const { return m_header; }
  // Null while the log is collapsed.
  LogConsoleView* logConsole() const { return m_console; }

 signals:
  // The window title and subtitle: the project's name and path.
  void titleChanged(const QString& title, const QString& subtitle);
  // The view came on screen (onAppear sent) or left it (viewDisappeared sent).
  void onScreenChanged(bool onScreen);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void layOut(bool expanded);
  void disappear();
  void showTitle();

  ProjectStore m_store;
  UUID m_projectID;
  bool m_onScreen = false;
  bool m_expanded = false;
  QString m_title;
  QString m_windowTitleBefore;
  ProjectHeaderView* m_header;
  IssuesListView* m_issues;
  LogConsoleView* m_console = nullptr;
  QWidget* m_logPane;
  QPushButton* m_logHeader;
  QWidget* m_collapsedDivider;
  QWidget* m_expandedDivider;
  QSplitter* m_split;
};

// The main window's detail pane for one project: this view and the project's toolbar group, which sends to this
// project only while the view is on screen, so a toolbar on its way out never reaches a project no longer shown.
ProjectPane projectDetailPane(const ProjectStore& store, QWidget* parent);

}  // namespace corvale
