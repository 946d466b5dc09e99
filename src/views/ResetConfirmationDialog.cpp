/*
 * Asks for confirmation of the project's pending reset, driven by the pendingReset slice of the
 * project state. Each change of that slice goes to render, which fills the title, message and red
 * confirm button from the presenter and opens the dialog, or closes it when the slice clears. The
 * buttons only send ResetConfirmed or ResetCancelled and leave closing to render, and
 * m_closingForState keeps that close from being reported back as a cancel.
 */
#include "views/ResetConfirmationDialog.h"

#include "presenters/ProjectDetailPresenter.h"
#include "views/Binding.h"
#include "views/Colours.h"
#include "views/QtText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

using Presenter = ProjectDetailPresenter;

ResetConfirmationDialog::ResetConfirmationDialog(ProjectStore store, QWidget* parent)
    : QDialog(parent), m_store(std::move(store)) {
  setObjectName("resetDialog");
  setWindowModality(Qt::WindowModal);
  setMinimumWidth(380);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(10);
  m_title = new QLabel;
  m_title->setObjectName("resetDialogTitle");
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_message = new QLabel;
  m_message->setObjectName("resetDialogMessage");
  // Plain text, so a message holding markup-like characters is shown as written.
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  column->addWidget(m_title);
  column->addWidget(m_message);
  column->addSpacing(6);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_confirm = new QPushButton;
  m_confirm->setObjectName("resetConfirm");
  Colours::tag(m_confirm, "red");
  // actionText doubles each "&", so the title shows every "&" and takes no shortcut letter.
  m_cancel = new QPushButton(actionText(Presenter::cancelTitle));
  m_cancel->setObjectName("resetCancel");
  // Neither button answers Return: a drastic step is chosen by a click only.
  for (QPushButton* button : {m_confirm, m_cancel}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_confirm);
  column->addLayout(buttons);

  connect(m_confirm, &QPushButton::clicked, this, [this] { m_store.send(ProjectFeature::ResetConfirmed{}); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { m_store.send(ProjectFeature::ResetCancelled{}); });
  // Escape and the window's close button: any dismissal cancels, unless the state closed the dialog.
  connect(this, &QDialog::finished, this, [this] {
    if (!m_closingForState) m_store.send(ProjectFeature::ResetCancelled{});
  });

  // render receives only the optional reset kind; the texts are then read from the whole state
  // through the presenter.
  bindSlice(this, m_store, [](const ProjectFeature::State& s) { return s.pendingReset; },
            [this](const std::optional<ResetKind>& pending) { render(pending); });
}

void ResetConfirmationDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ResetConfirmationDialog::render(const std::optional<ResetKind>& pending) {
  if (!pending) {
    if (isVisible()) {
      // done() emits finished before it returns, so the flag is set around it and the finished
      // handler sends no ResetCancelled for a close the state asked for.
      m_closingForState = true;
      done(QDialog::Rejected);
      m_closingForState = false;
    }
    return;
  }
  auto dialog = Presenter::resetDialog(m_store.state());
  QString title = qtext(dialog->title);
  // Each text is compared first, so a state change that keeps the same reset rewrites nothing.
  if (m_title->text() != title) m_title->setText(title);
  if (windowTitle() != title) setWindowTitle(title);
  if (m_confirm->text() != actionText(dialog->title)) m_confirm->setText(actionText(dialog->title));
  if (m_message->text() != qtext(dialog->message)) m_message->setText(qtext(dialog->message));
  if (!isVisible()) {
    // Focus starts on Cancel; open() shows the dialog window-modal and returns at once, so render
    // does not block.
    m_cancel->setFocus();
    open();
  }
}

}  // namespace corvale
