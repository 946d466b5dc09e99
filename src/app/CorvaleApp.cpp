#include "app/CorvaleApp.h"

namespace corvale {

CorvaleApp::CorvaleApp() : m_mainWindow(std::make_unique<QMainWindow>()) {
  m_mainWindow->setObjectName("mainWindow");
  m_mainWindow->setWindowTitle("Corvale");
  m_mainWindow->setMinimumSize(320, 440);
  m_mainWindow->resize(960, 640);
}

CorvaleApp::~CorvaleApp() = default;

void CorvaleApp::showMainWindow() { m_mainWindow->show(); }

}  // namespace corvale
