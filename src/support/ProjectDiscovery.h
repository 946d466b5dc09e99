#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace corvale {

// Turns what the user picked (project bundles, workspace bundles, whole folders) into the bundles to add.
// Never fails: what can't be read is passed over.
namespace ProjectDiscovery {

// Picked bundles as they are, the bundles found below picked folders, then dedupe().
std::vector<std::filesystem::path> discover(const std::vector<std::filesystem::path>& picked);

// The project and workspace bundles below the folder in walk order, at most 100, no deeper than level 6, never
// inside dependency or build folders.
std::vector<std::filesystem::path> scan(const std::filesystem::path& folder);

// The list without every project that sits beside a listed workspace.
std::vector<std::filesystem::path> dedupe(const std::vector<std::filesystem::path>& bundles);

}  // namespace ProjectDiscovery

// The seven folder names both file searches never enter.
bool isSkippedFolderName(std::string_view name);

}  // namespace corvale
