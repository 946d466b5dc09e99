#include "app/QtImageThumbnailer.h"
#include "support/FixtureFile.h"
#include "support/QtTestApp.h"
#include "support/TemporaryFolder.h"

#include <QGuiApplication>
#include <QImage>
#include <QBuffer>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::TemporaryFolder;

QImage decode(const std::vector<std::uint8_t>& png) {
  return QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
}

// A picture whose left half is red and right half blue.
QImage halves(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 2; ++x) image.setPixelColor(x, y, Qt::red);
  }
  return image;
}

class QtImageThumbnailerTest : public ::testing::Test {
 protected:
  // The program's one application: a second one would leave the others' widgets without theirs.
  QGuiApplication& m_application = testing::qtApp();
  TemporaryFolder m_folder;
  QtImageThumbnailer m_thumbnailer;

  std::string save(const QImage& image, const char* name) {
    const auto path = (m_folder / name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
  }

  // A JPEG whose pixels are stored as given, with an EXIF orientation of 6: show it turned a quarter clockwise.
  std::string saveTurnedJPEG(const QImage& image, const char* name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 100));
    static constexpr char exif[] =
        "\xFF\xE1\x00\x22" "Exif\0\0" "MM\x00\x2A\x00\x00\x00\x08"  // APP1, big-endian TIFF header
        "\x00\x01" "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"     // one entry: Orientation = 6
        "\x00\x00\x00\x00";
    bytes.insert(2, QByteArray(exif, sizeof exif - 1));
    testing::writeFile(m_folder / name, bytes.toStdString());
    return (m_folder / name).string();
  }
};

TEST_F(QtImageThumbnailerTest, LimitsTheLargerSideAndNeverEnlarges) {
  struct Case {
    QSize source;
    const char* name;
    QSize expected;
  };
  const std::vector<Case> cases = {
      {{1024, 1024}, "square.png", {128, 128}},
      {{400, 100}, "wide.jpg", {128, 32}},
      {{60, 90}, "small.png", {60, 90}},
  };
  for (const auto& c : cases) {
    auto png = m_thumbnailer.thumbnail(save(halves(c.source.width(), c.source.height()), c.name), 128);
    ASSERT_TRUE(png) << c.name;
    EXPECT_EQ(decode(*png).size(), c.expected) << c.name;
  }
}

TEST_F(QtImageThumbnailerTest, AppliesTheStoredOrientation) {
  // Stored 200x100 with red on the left, shown turned a quarter clockwise: 100x200, red on top.
  auto png = m_thumbnailer.thumbnail(saveTurnedJPEG(halves(200, 100), "turned.jpg"), 128);
  ASSERT_TRUE(png);
  const QImage shown = decode(*png);
  EXPECT_EQ(shown.size(), QSize(64, 128));
  EXPECT_GT(shown.pixelColor(32, 10).red(), 200);
  EXPECT_GT(shown.pixelColor(32, 118).blue(), 200);
}

TEST_F(QtImageThumbnailerTest, UndecodableFilesGiveNothing) {
  testing::writeFile(m_folder / "broken.png", "\x89PNG\r\n\x1a\nnot really");
  EXPECT_EQ(m_thumbnailer.thumbnail((m_folder / "broken.png").string(), 128), std::nullopt);
  EXPECT_EQ(m_thumbnailer.thumbnail((m_folder / "missing.png").string(), 128), std::nullopt);
}

}  // namespace
}  // namespace corvale
