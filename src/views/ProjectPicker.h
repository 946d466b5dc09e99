#pragma once

// The add-projects panel, injected so tests hand in paths instead of clicking through a file dialog:
//   picker.pick(window, [](std::vector<std::string> paths) { ... });   // empty after Cancel
// The panel is free-standing: it does not block the window, and the callback comes when it closes.
// Project and workspace bundles are folders on disk, so one folder chooser with multiple selection picks
// bundles and folders to scan alike.

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace corvale {

struct ProjectPicker {
  using Picked = std::function<void(std::vector<std::string> paths)>;
  std::function<void(QWidget* parent, Picked picked)> pick;

  static ProjectPicker live();
};

}  // namespace corvale
