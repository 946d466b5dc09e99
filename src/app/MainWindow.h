#pragma once

#include <QMainWindow>
#include <functional>

namespace corvale {

class AppView;

// The "Corvale" window around AppView: its size, the project toolbar's place, and what closing it means. Where
// the menu bar lives in the window (Linux), closing it is quitting, with the same confirmation.
class MainWindow final : public QMainWindow {
 public:
  MainWindow(AppView* content, std::function<void()> requestQuit);
  AppView* content() const { return m_content; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  AppView* m_content;
  std::function<void()> m_requestQuit;
};

}  // namespace corvale
