#pragma once

#include "presenters/ForcedUpdatePresenter.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace corvale {

// Covers the whole window content while a required version is in force: it hides and takes every click, and
// offers the download (Return) or quitting. It sends no actions; the window drops it when the floor lifts.
class ForcedUpdateView final : public QWidget {
 public:
  ForcedUpdateView(std::function<void()> download, std::function<void()> quit, QWidget* parent = nullptr);
  void setPresentation(const ForcedUpdatePresentation& presentation);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* m_message = nullptr;
};

}  // namespace corvale
