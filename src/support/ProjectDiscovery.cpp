/*
 * Turns picked paths into a list of project and workspace bundles. Picked bundles are kept as they
 * are, picked folders are searched with FolderWalk, and the callback steers that walk by skipping,
 * descending or stopping. The combined list is then deduped so that a project lying next to a
 * workspace gives way to the workspace.
 */
#include "support/ProjectDiscovery.h"

#include "support/FolderWalk.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace corvale {

namespace {

constexpr std::size_t maxBundles = 100;
constexpr int maxLevel = 6;

bool isProjectBundleExtension(std::string_view extension) {
  return extension == "xcodeproj" || extension == "xcworkspace";
}

// Trailing slashes are stripped first, because the parent of "A/B.xcworkspace/" would otherwise be
// "A/B.xcworkspace" instead of "A".
std::string parentPath(const std::filesystem::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return std::filesystem::path(text).parent_path().string();
}

}  // namespace

bool isSkippedFolderName(std::string_view name) {
  static constexpr std::array<std::string_view, 7> names = {"Pods", "DerivedData", ".build", "build",
                                                            "node_modules", "Carthage", ".git"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

namespace ProjectDiscovery {

std::vector<std::filesystem::path> discover(const std::vector<std::filesystem::path>& picked) {
  std::vector<std::filesystem::path> collected;
  for (const auto& url : picked) {
    if (isProjectBundleExtension(pathExtension(url))) {
      collected.push_back(url);
    } else {
      auto found = scan(url);
      collected.insert(collected.end(), found.begin(), found.end());
    }
  }
  return dedupe(collected);
}

std::vector<std::filesystem::path> scan(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> bundles;
  FolderWalk::walk(folder, [&](const FolderWalk::Entry& entry) {
    // The level test comes first, so nothing deeper than level 6 is even matched.
    if (entry.level > maxLevel) return FolderWalk::Next::skipDescendants;
    if (isProjectBundleExtension(pathExtension(entry.path))) {
      bundles.push_back(entry.path);
      // A bundle's insides are never searched; the hundredth bundle ends the whole walk.
      return bundles.size() >= maxBundles ? FolderWalk::Next::stop : FolderWalk::Next::skipDescendants;
    }
    if (isSkippedFolderName(lastPathComponent(entry.path))) return FolderWalk::Next::skipDescendants;
    return FolderWalk::Next::proceed;
  });
  return bundles;
}

std::vector<std::filesystem::path> dedupe(const std::vector<std::filesystem::path>& bundles) {
  // Holds the folders that contain a workspace, compared as plain path strings.
  std::set<std::string> workspaceFolders;
  for (const auto& url : bundles) {
    if (pathExtension(url) == "xcworkspace") workspaceFolders.insert(parentPath(url));
  }
  std::vector<std::filesystem::path> result;
  for (const auto& url : bundles) {
    // Example: /p/App.xcodeproj is dropped when /p/App.xcworkspace is listed too; the order is
    // otherwise kept, and the same path listed twice stays twice.
    if (pathExtension(url) == "xcodeproj" && workspaceFolders.contains(parentPath(url))) continue;
    result.push_back(url);
  }
  return result;
}

}  // namespace ProjectDiscovery

}  // namespace corvale
