#include "app/QtImageThumbnailer.h"
#include "support/TemporaryFolder.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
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
  int m_argc = 1;
  char m_name[32] = "corvale_app_tests";
  char* m_argv[2] = {m_name, nullptr};
  QGuiApplication m_application{m_argc, m_argv};
  TemporaryFolder m_folder;
  QtImageThumbnailer m_thumbnailer;

  std::string save(const QImage& image, const char* name, QImageIOHandler::Transformations transformation = {}) {
    const auto path = (m_folder / name).string();
    QImageWriter writer(QString::fromStdString(path));
    writer.setTransformation(transformation);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return path;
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
  QImageWriter probe(QString::fromStdString((m_folder / "probe.jpg").string()));
  if (!probe.supportsOption(QImageIOHandler::ImageTransformation)) GTEST_SKIP() << "JPEG writer keeps no orientation";
  // Stored 200x100 with red on the left, to be shown turned a quarter clockwise: 100x200, red on top.
  auto png = m_thumbnailer.thumbnail(save(halves(200, 100), "turned.jpg", QImageIOHandler::TransformationRotate90), 128);
  ASSERT_TRUE(png);
  const QImage shown = decode(*png);
  EXPECT_EQ(shown.size(), QSize(64, 128));
  EXPECT_GT(shown.pixelColor(32, 10).red(), 200);
  EXPECT_GT(shown.pixelColor(32, 118).blue(), 200);
}

TEST_F(QtImageThumbnailerTest, UndecodableFilesGiveNothing) {
  m_folder.write("broken.png", "\x89PNG\r\n\x1a\nnot really");
  EXPECT_EQ(m_thumbnailer.thumbnail((m_folder / "broken.png").string(), 128), std::nullopt);
  EXPECT_EQ(m_thumbnailer.thumbnail((m_folder / "missing.png").string(), 128), std::nullopt);
}

}  // namespace
}  // namespace corvale
