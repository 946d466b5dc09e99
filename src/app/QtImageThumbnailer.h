#pragma once

#include "support/ImageThumbnailer.h"

namespace corvale {

// Thumbnails through Qt's image readers (PNG, JPEG and whatever image plugins are installed).
class QtImageThumbnailer final : public ImageThumbnailer {
 public:
  std::optional<std::vector<std::uint8_t>> thumbnail(const std::string& imagePath, int maxPixelSize) const override;
};

}  // namespace corvale
