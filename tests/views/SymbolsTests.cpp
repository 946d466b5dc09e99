#include "presenters/SymbolTable.h"
#include "views/Colours.h"
#include "views/Symbols.h"

#include "support/QtTestApp.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// The colour of the most opaque pixel: where the stroke is.
QColor strokeColour(const QPixmap& pixmap) {
  QImage image = pixmap.toImage();
  QColor best(0, 0, 0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
  return best;
}

TEST(Symbols, EveryTableNameDrawsSomething) {
  testing::qtApp();
  for (auto name : SymbolTable::names()) {
    QPixmap drawn = Symbols::pixmap(name, "blue", 24);
    ASSERT_FALSE(drawn.isNull()) << name;
    EXPECT_EQ(strokeColour(drawn).alpha(), 255) << name << " drew nothing";
  }
}

TEST(Symbols, TintsWithTheColourNameAndRejectsUnknownNames) {
  testing::qtApp();
  EXPECT_EQ(strokeColour(Symbols::pixmap("plus", "red", 32)).rgb(), Colours::colour("red").rgb());
  EXPECT_EQ(strokeColour(Symbols::pixmap("plus", "green", 32)).rgb(), Colours::colour("green").rgb());
  EXPECT_TRUE(Symbols::pixmap("no.such.symbol", "red", 32).isNull());
  EXPECT_TRUE(Symbols::icon("no.such.symbol").isNull());
}

TEST(Symbols, WidgetsKeepTheirSymbolAndColourNames) {
  testing::qtApp();
  QLabel label;
  Symbols::set(&label, "memorychip", "green", 12);
  EXPECT_EQ(label.property("symbolName").toString(), "memorychip");
  EXPECT_EQ(label.property("colourName").toString(), "green");
  EXPECT_FALSE(label.pixmap().isNull());

  QPushButton button;
  Symbols::set(&button, "minus", "", 16);
  EXPECT_EQ(button.property("symbolName").toString(), "minus");
  EXPECT_FALSE(button.icon().isNull());

  QLabel text;
  Colours::tag(&text, "secondary");
  EXPECT_EQ(text.property("colourName").toString(), "secondary");
  EXPECT_EQ(text.palette().color(QPalette::WindowText).rgb(), Colours::colour("secondary").rgb());
}

}  // namespace
}  // namespace corvale
