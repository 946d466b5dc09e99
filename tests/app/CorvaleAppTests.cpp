#include "app/CorvaleApp.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(CorvaleApp, MainWindowIsTitledAndSized) {
  int argc = 1;
  char name[] = "corvale_app_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  CorvaleApp app;
  app.showMainWindow();
  EXPECT_EQ(app.mainWindow()->windowTitle(), "Corvale");
  EXPECT_EQ(app.mainWindow()->size(), QSize(960, 640));
}

}  // namespace
}  // namespace corvale
