#include "app/CorvaleApp.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  corvale::CorvaleApp app;
  app.showMainWindow();
  return QApplication::exec();
}
