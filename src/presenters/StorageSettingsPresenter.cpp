/*
 * Lists the two folders shown in the Storage tab, taking each path from Paths when it is called.
 */
#include "presenters/StorageSettingsPresenter.h"

namespace corvale {

std::vector<StorageFolderRow> StorageSettingsPresenter::folders(const Paths& paths) {
  return {
      {"projects", "Projects & settings", paths.storageFolder().string(),
       "Your saved project list (projects.json) and memory settings (simulators.json)."},
      {"logs", "Build logs", paths.logsFolder().string(), "One log per project. Safe to delete at any time."},
  };
}

}  // namespace corvale
