#pragma once

#include "features/ProjectFeature.h"

#include <string>
#include <vector>

namespace corvale {

// The Build menu: its items in order, each sending one action to the selected project, and a divider before
// the two reset steps. Shortcuts are in Qt's portable text, where Ctrl is the command key on macOS.
struct BuildMenuItem {
  enum class Command { build, buildAndRun, stop, clean, clearDerivedData };
  std::string objectName;
  std::string title;
  std::string shortcut;
  Command command;
  bool dividerBefore = false;
};

namespace BuildMenuPresenter {
inline constexpr const char* title = "Build";
const std::vector<BuildMenuItem>& items();
ProjectFeature::Action action(BuildMenuItem::Command command);
// Every item and shortcut is off while a required version is in force; nothing else disables them.
inline bool itemsEnabled(bool hasRequiredUpdate) { return !hasRequiredUpdate; }
}  // namespace BuildMenuPresenter

}  // namespace corvale
