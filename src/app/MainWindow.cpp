#include "app/MainWindow.h"

#include "views/AppView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>

namespace corvale {

MainWindow::MainWindow(AppView* content, std::function<void()> requestQuit)
    : m_content(content), m_requestQuit(std::move(requestQuit)) {
  setObjectName("mainWindow");
  setWindowTitle("Corvale");
  setUnifiedTitleAndToolBarOnMac(true);
  content->setMinimumSize(320, 440);
  setCentralWidget(content);
  resize(960, 640);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect available = screen->availableGeometry();
    move(available.center() - rect().center());
  }
  connect(content, &AppView::projectToolbarChanged, this, [this](QToolBar* toolbar) {
    if (!toolbar) return;
    toolbar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, toolbar);
    toolbar->show();
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
#ifdef Q_OS_MACOS
  // The application stays running without its window, as the platform expects.
  QMainWindow::closeEvent(event);
#else
  event->ignore();
  if (m_requestQuit) m_requestQuit();
#endif
}

}  // namespace corvale
