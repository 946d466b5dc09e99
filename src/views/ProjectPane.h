#pragma once

// The seam where the project detail views plug into the main window. The window asks the factory for a pane
// each time a different project is selected, and drops the old one (deleteLater):
//   AppView::Environment env;
//   env.projectPane = [](const ProjectStore& store, QWidget* parent) {
//     auto* detail = new ProjectDetailView(store, parent);
//     return ProjectPane{detail, detail->makeToolbar(), [detail](bool paused) { detail->setBuildingPaused(paused); }};
//   };
// `toolbar` (optional) goes into the window's toolbar area, outside the content that the forced-update screen
// covers; `setBuildingPaused` is called at once and whenever the floor changes, and must disable Build,
// Build & Run, Archive and the Reset items (Stop stays enabled).

#include "views/ProjectStore.h"

#include <QToolBar>
#include <QWidget>
#include <functional>

namespace corvale {

struct ProjectPane {
  QWidget* detail = nullptr;
  QToolBar* toolbar = nullptr;
  std::function<void(bool paused)> setBuildingPaused;
};

using ProjectPaneFactory = std::function<ProjectPane(const ProjectStore& store, QWidget* parent)>;

// Until the detail views exist: the project's name and path.
ProjectPane placeholderProjectPane(const ProjectStore& store, QWidget* parent);

}  // namespace corvale
