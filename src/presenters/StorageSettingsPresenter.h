#pragma once

#include "support/Paths.h"

#include <string>
#include <vector>

namespace corvale {

// One folder of the Storage tab: its full path is the link that reveals it.
struct StorageFolderRow {
  std::string id;  // object name suffix
  std::string title;
  std::string path;
  std::string caption;
  bool operator==(const StorageFolderRow&) const = default;
};

struct StorageSettingsPresenter {
  static constexpr const char* revealHelp = "Reveal in Finder";
  static constexpr const char* footer =
      "Corvale shares Xcode's DerivedData rather than keeping its own, so a build here and a Run in Xcode reuse the "
      "same cache.";
  static constexpr const char* contactSupport = "Contact Support";

  static std::vector<StorageFolderRow> folders(const Paths& paths);
};

}  // namespace corvale
