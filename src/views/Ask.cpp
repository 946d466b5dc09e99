/*
 * Builds the live question as a warning message box whose buttons are added in the question's
 * order, and reports the chosen index once the box finishes. The box shows without blocking and
 * deletes itself on close, so the answer always arrives through the callback.
 */
#include "views/Ask.h"

#include "views/QtText.h"

#include <QMessageBox>
#include <QPushButton>

namespace corvale {

Ask Ask::live() {
  return Ask{[](QWidget* parent, const Question& question, Answer answer) {
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QString::fromStdString(question.message),
                                QMessageBox::NoButton, parent);
    box->setObjectName("askBox");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QString::fromStdString(question.informativeText));
    std::vector<QAbstractButton*> buttons;
    for (std::size_t i = 0; i < question.buttons.size(); ++i) {
      // Only a button titled exactly "Cancel" gets the reject role and Escape; every other button
      // accepts.
      bool cancel = question.buttons[i] == "Cancel";
      QPushButton* button =
          box->addButton(actionText(question.buttons[i]), cancel ? QMessageBox::RejectRole
                                                                            : QMessageBox::AcceptRole);
      button->setObjectName(QString("askButton%1").arg(i));
      if (i == 0) box->setDefaultButton(button);
      if (cancel) box->setEscapeButton(button);
      buttons.push_back(button);
    }
    // Maps the clicked button back to its index; a box closed without any button clicked gives
    // none.
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answer](int) {
      std::optional<std::size_t> chosen;
      for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box->clickedButton() == buttons[i]) chosen = i;
      answer(chosen);
    });
    // With a parent the box blocks only that window; without one it blocks the whole application.
    if (parent) box->setWindowModality(Qt::WindowModal);
    else box->setWindowModality(Qt::ApplicationModal);
    box->show();
  }};
}

}  // namespace corvale
