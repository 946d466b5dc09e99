#pragma once

#include "models/Project.h"
#include "support/Paths.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

// The project's build-data folders, in listing order: the entries of the DerivedData folder `derivedData` named as
// Xcode names them, the project's file name without its extension (each run of white space as one "_"), a dash and
// 28 lower-case letters ("Shop-abc…" for Shop.xcodeproj or Shop.xcworkspace, "My_App-abc…" for "My App.xcodeproj").
// Names compare in one Unicode normalization form. A folder whose info.plist records another WorkspacePath belongs to
// a same-named project elsewhere and is left out; one without a readable info.plist is judged by its name alone. A
// name that differs from the project's in case only counts when its info.plist records this project. Empty when the
// folder can't be listed.
std::vector<std::filesystem::path> derivedDataFolders(const Project& project, const std::filesystem::path& derivedData);

// Where Xcode keeps build data for the project: `customLocation` (its Locations setting) when one is set, an
// absolute path or one relative to the folder holding the project; the default folder under the home otherwise.
std::filesystem::path derivedDataLocation(const Project& project, const Paths& paths,
                                          const std::optional<std::string>& customLocation);

}  // namespace corvale
