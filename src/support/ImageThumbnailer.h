#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

// Renders small PNG thumbnails. The core stays free of an imaging library; the application supplies one.
class ImageThumbnailer {
 public:
  virtual ~ImageThumbnailer() = default;
  // The first image of the file, decoded in full, its orientation applied and its larger side limited to
  // maxPixelSize (never enlarged), as PNG bytes; nothing when the file can't be decoded or encoded.
  virtual std::optional<std::vector<std::uint8_t>> thumbnail(const std::string& imagePath, int maxPixelSize) const = 0;
};

}  // namespace corvale
