#include "app/QtImageThumbnailer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QString>

namespace corvale {

std::optional<std::vector<std::uint8_t>> QtImageThumbnailer::thumbnail(const std::string& imagePath,
                                                                        int maxPixelSize) const {
  if (maxPixelSize <= 0) return std::nullopt;
  QImageReader reader(QString::fromStdString(imagePath));
  reader.setAutoTransform(true);  // EXIF orientation, as the photo is meant to be seen
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  if (image.width() > maxPixelSize || image.height() > maxPixelSize) {
    image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return std::nullopt;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace corvale
