/*
 * Builds the shared sheet frame: scrolling content, a divider and a fixed footer row. Also
 * provides the footer's buttons, a window-wide Return shortcut and a small busy bar.
 */
#include "views/SheetLayout.h"

#include "views/QtText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace corvale::SheetLayout {

void frame(QWidget* sheet, QWidget* content, QWidget* footer) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);

  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Sunken);

  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Stretch 1 gives all spare height to the scroll area, while the divider and footer keep their
  // hint height.
  layout->addWidget(scroll, 1);
  layout->addWidget(divider);
  layout->addWidget(footer);
}

QWidget* footer(QWidget* leading) {
  auto* footer = new QWidget;
  auto* layout = new QHBoxLayout(footer);
  layout->setContentsMargins(20, 14, 20, 14);
  layout->setSpacing(10);
  layout->addWidget(leading);
  // The stretch after leading pushes every button that footerButton later appends to the right, in
  // the order added.
  layout->addStretch(1);
  return footer;
}

QPushButton* footerButton(QWidget* footer, const char* title, const char* name) {
  auto* button = new QPushButton(actionText(title));
  button->setObjectName(name);
  // Without auto-default, a focused button does not take Return, which leaves Return to onReturn.
  button->setAutoDefault(false);
  // footer must come from footer(), whose layout holds the stretch.
  footer->layout()->addWidget(button);
  return button;
}

void onReturn(QWidget* sheet, std::function<void()> press) {
  // Both the main Return key and the keypad Enter key are bound.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), sheet);
    // Window context fires whichever child of the sheet's window has focus.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, sheet, press);
  }
}

QProgressBar* spinner() {
  auto* spinner = new QProgressBar;
  spinner->setRange(0, 0);  // indeterminate
  spinner->setTextVisible(false);
  spinner->setFixedSize(48, 8);
  return spinner;
}

}  // namespace corvale::SheetLayout
