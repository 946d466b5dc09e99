#pragma once

#include "clients/BuildSettingsParser.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvale {

namespace BuildSettingsParser {

struct Versions {
  std::string marketing;  // MARKETING_VERSION, or empty
  std::string build;      // CURRENT_PROJECT_VERSION, or empty
  std::optional<std::string> infoPlistPath;
  bool operator==(const Versions&) const = default;
};

// From the first target that has a MARKETING_VERSION setting (else the first target): both versions as xcodebuild
// resolved them and the Info.plist made absolute against PROJECT_DIR or SRCROOT.
Versions versions(std::string_view output);

// The project file of the app target (the first whose product ends with ".app", else the first target): in a
// workspace the first target may belong to a library's project, whose file is not the app's. Nothing unless the
// setting holds an absolute path.
std::optional<std::string> projectFilePath(std::string_view output);

}  // namespace BuildSettingsParser

}  // namespace corvale
