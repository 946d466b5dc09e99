/*
 * Shows a full-pane screen with a centred card: a symbol, a title, a message, Quit and Download
 * buttons, and a caption. The fixed texts come from a default-constructed
 * ForcedUpdatePresentation. Only the message changes later, through setPresentation. Each button
 * runs its callback, and Return or Enter anywhere in the window clicks Download. paintEvent fills
 * the whole rect with the window colour, so nothing beneath the screen shows through.
 */
#include "views/ForcedUpdateView.h"

#include "views/Colours.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace corvale {

ForcedUpdateView::ForcedUpdateView(std::function<void()> download, std::function<void()> quit, QWidget* parent)
    : QWidget(parent) {
  setObjectName("forcedUpdate");
  // Mouse events that this widget does not accept stop here and are not passed on to the parent.
  setAttribute(Qt::WA_NoMousePropagation);
  setFocusPolicy(Qt::StrongFocus);
  // Only the fixed texts are read from this default instance. m_message stays empty until
  // setPresentation supplies a message.
  const ForcedUpdatePresentation texts;

  auto* outer = new QVBoxLayout(this);
  outer->addStretch();
  auto* card = new QWidget(this);
  card->setObjectName("forcedUpdateCard");
  // The card is at most 420 px wide, and the stretches around it in `centre` keep it in the middle
  // of the window.
  card->setMaximumWidth(420);
  auto* stack = new QVBoxLayout(card);
  stack->setContentsMargins(34, 34, 34, 34);
  stack->setSpacing(18);

  auto* symbol = new QLabel(card);
  symbol->setObjectName("forcedUpdateSymbol");
  Symbols::set(symbol, texts.symbol, "accent", 46);
  symbol->setAlignment(Qt::AlignCenter);
  stack->addWidget(symbol);

  auto* texts7 = new QVBoxLayout;
  texts7->setSpacing(7);
  auto* title = new QLabel(QString::fromStdString(texts.title), card);
  title->setObjectName("forcedUpdateTitle");
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
  titleFont.setWeight(QFont::DemiBold);
  title->setFont(titleFont);
  title->setAlignment(Qt::AlignCenter);
  m_message = new QLabel(card);
  m_message->setObjectName("forcedUpdateMessage");
  // Plain text format, so any markup characters in the message show as written.
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  m_message->setAlignment(Qt::AlignCenter);
  Colours::tag(m_message, "secondary");
  texts7->addWidget(title);
  texts7->addWidget(m_message);
  stack->addLayout(texts7);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* quitButton = new QPushButton(actionText(texts.quitTitle), card);
  quitButton->setObjectName("forcedUpdateQuit");
  auto* downloadButton = new QPushButton(actionText(texts.downloadTitle), card);
  downloadButton->setObjectName("forcedUpdateDownload");
  Colours::prominent(downloadButton);
  for (auto* button : {quitButton, downloadButton}) button->setMinimumHeight(30);
  // Quit gets 16 px beyond its natural width, so it keeps some room beside the prominent Download
  // button.
  quitButton->setMinimumWidth(quitButton->sizeHint().width() + 16);
  buttons->addStretch();
  buttons->addWidget(quitButton);
  buttons->addWidget(downloadButton);
  buttons->addStretch();
  stack->addLayout(buttons);

  auto* caption = new QLabel(QString::fromStdString(texts.caption), card);
  caption->setObjectName("forcedUpdateCaption");
  caption->setWordWrap(true);
  caption->setAlignment(Qt::AlignCenter);
  QFont small = caption->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  caption->setFont(small);
  Colours::tag(caption, "secondary");
  stack->addWidget(caption);

  auto* centre = new QHBoxLayout;
  centre->addStretch();
  centre->addWidget(card, 1);
  centre->addStretch();
  outer->addLayout(centre);
  outer->addStretch();

  // The lambdas hold their own copies of the callbacks, because the constructor parameters end
  // when the constructor returns.
  connect(quitButton, &QPushButton::clicked, this, [quit] { quit(); });
  connect(downloadButton, &QPushButton::clicked, this, [download] { download(); });
  // A default button acts only inside a dialog; this screen answers Return anywhere in its window.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    // A WindowShortcut fires while this widget's window is active, whichever widget has focus.
    auto* shortcut = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WindowShortcut);
    shortcut->setObjectName("forcedUpdateReturn");
    // Going through click() runs the same clicked handler as a press with the mouse.
    connect(shortcut, &QShortcut::activated, downloadButton, &QPushButton::click);
  }
}

void ForcedUpdateView::setPresentation(const ForcedUpdatePresentation& presentation) {
  QString message = QString::fromStdString(presentation.message);
  // The text is compared before it is set, so an unchanged message causes no relayout of the
  // label.
  if (m_message->text() != message) m_message->setText(message);
}

void ForcedUpdateView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A child QWidget does not fill its own background by default. Filling the whole rect makes this
  // screen hide whatever lies under it.
  painter.fillRect(rect(), palette().color(QPalette::Window));
}

}  // namespace corvale
