#include "app/CorvaleApp.h"
#include "app/MinimumVersionOption.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Corvale");
  QApplication::setQuitOnLastWindowClosed(false);  // quitting goes through the shell's quit path
  auto environment = corvale::CorvaleApp::Environment::live();
  corvale::Paths paths = environment.dependencies.paths;
  corvale::CorvaleApp app(std::move(environment));  // makes the storage folder the floor is written into
  if (!corvale::applyMinimumVersionOption(argc, argv, paths)) return 2;
  app.launch();
  return QApplication::exec();
}
