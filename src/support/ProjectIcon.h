#pragma once

#include "support/ImageThumbnailer.h"

#include <filesystem>
#include <optional>

namespace corvale {

// Finds a project's app icon in the asset catalogs beside it and renders a small thumbnail. Never fails: what
// can't be read is passed over.
namespace ProjectIcon {

// The largest image of the icon set found beside the project bundle.
std::optional<std::filesystem::path> find(const std::filesystem::path& projectBundle);

// The first "AppIcon." icon set below the folder, else the first icon set that holds an image; no deeper than
// level 8, never inside dependency or build folders.
std::optional<std::filesystem::path> findIconSet(const std::filesystem::path& folder);

// The PNG or JPEG file with the most bytes (the first of equals; empty files never).
std::optional<std::filesystem::path> largestImage(const std::filesystem::path& iconSet);

// PNG bytes of the image with its larger side at most maxPixelSize. The caller passes 128.
std::optional<std::vector<std::uint8_t>> thumbnail(const ImageThumbnailer& thumbnailer, const std::string& imagePath,
                                                   int maxPixelSize);

}  // namespace ProjectIcon

}  // namespace corvale
