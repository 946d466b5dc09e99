#pragma once

#include <optional>
#include <string>

namespace corvale {

// The app a build produced, as the build settings describe it.
struct AppProduct {
  std::string appPath;
  std::string bundleIdentifier;
  std::optional<std::string> entitlementsPath;
  bool operator==(const AppProduct&) const = default;
};

}  // namespace corvale
