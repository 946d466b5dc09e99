#include "support/FolderWalk.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace corvale {

namespace {

constexpr std::array<std::string_view, 8> bundleExtensions = {
    "xcodeproj", "xcworkspace", "app", "appex", "framework", "bundle", "xcarchive", "playground"};

std::filesystem::path withoutTrailingSeparators(const std::filesystem::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

struct Listing {
  std::vector<std::filesystem::path> entries;
  std::size_t next = 0;
  int level = 0;
};

// A Mac hides some entries by a file flag, not by a dot (~/Library among them).
bool hiddenByFlag([[maybe_unused]] const std::filesystem::path& path) {
#ifdef UF_HIDDEN
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && (status.st_flags & UF_HIDDEN) != 0;
#else
  return false;
#endif
}

// The visible entries of a folder in name order; nothing when it can't be listed.
std::optional<Listing> list(const std::filesystem::path& folder, int level) {
  std::error_code error;
  std::filesystem::directory_iterator iterator(folder, error);
  if (error) return std::nullopt;
  Listing listing;
  listing.level = level;
  for (const std::filesystem::directory_iterator end; iterator != end; iterator.increment(error)) {
    if (error) break;
    const auto& path = iterator->path();
    if (path.filename().string().starts_with('.') || hiddenByFlag(path)) continue;
    listing.entries.push_back(path);
  }
  std::sort(listing.entries.begin(), listing.entries.end());
  return listing;
}

}  // namespace

std::string pathExtension(const std::filesystem::path& path) {
  const std::string name = lastPathComponent(path);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  return name.substr(dot + 1);
}

std::string lastPathComponent(const std::filesystem::path& path) {
  return withoutTrailingSeparators(path).filename().string();
}

bool FolderWalk::isBundleExtension(std::string_view extension) {
  std::string lower(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(bundleExtensions.begin(), bundleExtensions.end(), lower) != bundleExtensions.end();
}

bool FolderWalk::walk(const std::filesystem::path& folder, const std::function<Next(const Entry&)>& visit) {
  auto top = list(folder, 1);
  if (!top) return false;
  std::vector<Listing> stack;
  stack.push_back(std::move(*top));
  while (!stack.empty()) {
    Listing& current = stack.back();
    if (current.next == current.entries.size()) {
      stack.pop_back();
      continue;
    }
    const std::filesystem::path path = current.entries[current.next++];
    const int level = current.level;
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    const bool isDirectory = !error && std::filesystem::is_directory(status);
    const Next next = visit(Entry{path, level, isDirectory});
    if (next == Next::stop) break;
    if (next == Next::skipDescendants || !isDirectory || isBundleExtension(pathExtension(path))) continue;
    if (auto children = list(path, level + 1)) stack.push_back(std::move(*children));
  }
  return true;
}

}  // namespace corvale
