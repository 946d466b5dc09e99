#pragma once

#include <QMainWindow>
#include <memory>

namespace corvale {

// The application shell: owns the main window. Grows into the root store's host.
class CorvaleApp {
 public:
  CorvaleApp();
  ~CorvaleApp();
  void showMainWindow();
  QMainWindow* mainWindow() const { return m_mainWindow.get(); }

 private:
  std::unique_ptr<QMainWindow> m_mainWindow;
};

}  // namespace corvale
