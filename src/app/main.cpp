#include "app/CorvaleApp.h"
#include "app/MinimumVersionOption.h"
#include "app/StorageLock.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Corvale");
  QApplication::setQuitOnLastWindowClosed(false);  // quitting goes through the shell's quit path
  corvale::Paths paths = corvale::Paths::live();
  // Taken before anything reads the stored files; makes the storage folder the floor is written into.
  corvale::StorageLock lock(paths);
  if (!corvale::applyMinimumVersionOption(argc, argv, paths)) return 2;
  if (lock.isHeldElsewhere()) {
    // Not a failure: the floor is stored above, and the running one loads it as it always does, when its window
    // comes on screen.
    std::fprintf(stderr, "%s\n", corvale::StorageLock::alreadyRunningMessage(paths).c_str());
    return 0;
  }
  corvale::CorvaleApp app(corvale::CorvaleApp::Environment::live());
  app.launch();
  return QApplication::exec();
}
