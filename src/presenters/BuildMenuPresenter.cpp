/*
 * Holds the Build menu's fixed item table and turns each menu command into the project action it
 * sends.
 */
#include "presenters/BuildMenuPresenter.h"

namespace corvale::BuildMenuPresenter {

using Command = BuildMenuItem::Command;

const std::vector<BuildMenuItem>& items() {
  // Built once on the first call as a function-local static and returned by reference, so every
  // caller sees one table in menu order.
  static const std::vector<BuildMenuItem> table = {
      {"buildMenuBuild", "Build", "Ctrl+B", Command::build},
      {"buildMenuBuildAndRun", "Build & Run", "Ctrl+R", Command::buildAndRun},
      {"buildMenuStop", "Stop", "Ctrl+.", Command::stop},
      {"buildMenuClean", "Clean Build Folder", "Shift+Ctrl+K", Command::clean, true},
      {"buildMenuClearDerivedData", "Clear DerivedData", "Alt+Ctrl+K", Command::clearDerivedData},
  };
  return table;
}

ProjectFeature::Action action(Command command) {
  switch (command) {
    case Command::build: return ProjectFeature::BuildTapped{};
    case Command::buildAndRun: return ProjectFeature::BuildAndRunTapped{};
    case Command::stop: return ProjectFeature::StopTapped{};
    // Both reset commands send ResetTapped and differ only in their ResetKind.
    case Command::clean: return ProjectFeature::ResetTapped{ResetKind::clean};
    case Command::clearDerivedData: return ProjectFeature::ResetTapped{ResetKind::derivedData};
  }
  // Reached only for a value outside the enum; it falls back to a plain build.
  return ProjectFeature::BuildTapped{};
}

}  // namespace corvale::BuildMenuPresenter
