#pragma once

#include "models/Project.h"
#include "support/Paths.h"

#include <filesystem>
#include <vector>

namespace corvale {

// The project's build-data folders, in listing order: the entries of DerivedData named as Xcode names them, the
// project's file name without its extension (each run of white space as one "_"), a dash and 28 lower-case letters
// ("Shop-abc…" for Shop.xcodeproj or Shop.xcworkspace, "My_App-abc…" for "My App.xcodeproj"). A folder whose
// info.plist records another WorkspacePath belongs to a same-named project elsewhere and is left out; one without a
// readable info.plist is judged by its name alone. Empty when DerivedData can't be listed.
std::vector<std::filesystem::path> derivedDataFolders(const Project& project, const Paths& paths);

}  // namespace corvale
