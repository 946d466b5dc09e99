#pragma once

#include "models/Project.h"
#include "support/Paths.h"

#include <filesystem>
#include <vector>

namespace corvale {

// The project's build-data folders: the entries of DerivedData whose names begin with the project's file name
// without its extension and a dash ("Shop-abc" for Shop.xcodeproj or Shop.xcworkspace), in listing order.
// The test is a plain prefix, so "Shop-Admin-xyz" belongs to Shop as well. Empty when DerivedData can't be listed.
std::vector<std::filesystem::path> derivedDataFolders(const Project& project, const Paths& paths);

}  // namespace corvale
