/*
 * Locates an app icon image for a project. find strips trailing slashes to get the folder holding
 * the project bundle, findIconSet walks that folder for icon sets, and largestImage picks the
 * image with the most bytes in the chosen set. findIconSet calls largestImage on every candidate,
 * so a set with no non-empty PNG or JPEG is never picked. thumbnail only hands the image path to
 * the given ImageThumbnailer.
 */
#include "support/ProjectIcon.h"

#include "support/FolderWalk.h"
#include "support/ProjectDiscovery.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <system_error>

namespace corvale::ProjectIcon {

namespace {

constexpr int maxLevel = 8;

bool isIconSetExtension(std::string_view extension) {
  return extension == "appiconset" || extension == "solidimagestack";
}

// The extension is taken by value so it can be lowercased in place, which lets "PNG" or "Jpeg"
// match.
bool isImageExtension(std::string extension) {
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "png" || extension == "jpg" || extension == "jpeg";
}

std::uintmax_t fileSize(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so links, folders and unreadable paths all count as size
  // 0, and largestImage never picks them.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return 0;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

std::optional<std::filesystem::path> find(const std::filesystem::path& projectBundle) {
  std::string text = projectBundle.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const auto iconSet = findIconSet(std::filesystem::path(text).parent_path());
  if (!iconSet) return std::nullopt;
  return largestImage(*iconSet);
}

std::optional<std::filesystem::path> findIconSet(const std::filesystem::path& folder) {
  std::optional<std::filesystem::path> preferred;
  std::optional<std::filesystem::path> fallback;
  FolderWalk::walk(folder, [&](const FolderWalk::Entry& entry) {
    if (entry.level > maxLevel) return FolderWalk::Next::skipDescendants;
    if (isIconSetExtension(pathExtension(entry.path))) {
      // A set holding no usable image is passed over as though it were absent.
      if (!largestImage(entry.path)) return FolderWalk::Next::skipDescendants;
      // The first set named like "AppIcon.appiconset" ends the search; any other set is kept only
      // as a fallback, and only the first such set in walk order.
      if (lastPathComponent(entry.path).starts_with("AppIcon.")) {
        preferred = entry.path;
        return FolderWalk::Next::stop;
      }
      if (!fallback) fallback = entry.path;
      return FolderWalk::Next::skipDescendants;
    }
    if (isSkippedFolderName(lastPathComponent(entry.path))) return FolderWalk::Next::skipDescendants;
    return FolderWalk::Next::proceed;
  });
  return preferred ? preferred : fallback;
}

std::optional<std::filesystem::path> largestImage(const std::filesystem::path& iconSet) {
  std::optional<std::filesystem::path> largest;
  std::uintmax_t largestSize = 0;
  FolderWalk::walk(iconSet, [&](const FolderWalk::Entry& entry) {
    if (isImageExtension(pathExtension(entry.path))) {
      const auto size = fileSize(entry.path);
      // The strict comparison keeps the first of equal sizes and rejects zero-byte files.
      if (size > largestSize) {
        largest = entry.path;
        largestSize = size;
      }
    }
    // Every subfolder of the icon set is entered, with no depth limit.
    return FolderWalk::Next::proceed;
  });
  return largest;
}

std::optional<std::vector<std::uint8_t>> thumbnail(const ImageThumbnailer& thumbnailer, const std::string& imagePath,
                                                   int maxPixelSize) {
  return thumbnailer.thumbnail(imagePath, maxPixelSize);
}

}  // namespace corvale::ProjectIcon
