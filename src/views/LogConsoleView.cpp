/*
 * Shows one project's console text, filtered by the text in the bar above it. The text edit is
 * kept in step by small edits rather than by replacing its whole content. refresh asks the
 * presenter for the display text and a placeholder flag, normalises the line ends, and gets an
 * edit against m_shown. That edit removes `remove` bytes starting at byte `keep`, then appends
 * `append` at the end, all in one edit block. setText calls refresh(true), which may scroll to the
 * tail. The constructor and filter edits call refresh(false), which leaves the scroll position
 * alone.
 */
#include "views/LogConsoleView.h"

#include "presenters/LogConsolePresenter.h"
#include "views/Colours.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvale {

using Presenter = LogConsolePresenter;

LogConsoleView::LogConsoleView(const std::string& text, QWidget* parent) : QWidget(parent), m_source(text) {
  setObjectName("logConsole");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 4, 8, 4);
  bar->setSpacing(6);
  auto* funnel = new QLabel;
  Symbols::set(funnel, Presenter::filterSymbol, "secondary", 14);
  bar->addWidget(funnel);
  m_filter = new QLineEdit;
  m_filter->setObjectName("logFilter");
  m_filter->setPlaceholderText(qtext(Presenter::filterPlaceholder));
  bar->addWidget(m_filter, 1);
  m_clear = new QToolButton;
  m_clear->setObjectName("logClearFilter");
  m_clear->setAutoRaise(true);
  m_clear->setToolTip(qtext(Presenter::clearHelp));
  Symbols::set(m_clear, Presenter::clearSymbol, "secondary", 14);
  // The clear button stays hidden until the presenter judges the filter text worth clearing.
  m_clear->setVisible(false);
  bar->addWidget(m_clear);
  column->addLayout(bar);

  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Sunken);
  column->addWidget(divider);

  m_text = new QPlainTextEdit;
  m_text->setObjectName("logText");
  m_text->setReadOnly(true);
  m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_text->setFrameShape(QFrame::NoFrame);
  m_text->document()->setDocumentMargin(8);
  // Undo is off, so the repeated programmatic edits build up no undo history.
  m_text->document()->setUndoRedoEnabled(false);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSizeF(mono.pointSizeF() * 0.9);
  m_text->setFont(mono);
  column->addWidget(m_text, 1);

  connect(m_filter, &QLineEdit::textChanged, this, [this] {
    m_clear->setVisible(Presenter::showsClearButton(stdtext(m_filter->text())));
    refresh(false);
  });
  // Clearing the line edit emits textChanged, which hides the button and refreshes through the
  // handler above.
  connect(m_clear, &QToolButton::clicked, m_filter, &QLineEdit::clear);
  // The first fill passes false, so the initial text shows from the top.
  refresh(false);
}

QString LogConsoleView::filter() const { return m_filter->text(); }

void LogConsoleView::setText(const std::string& text) {
  // Identical text is ignored entirely, including any scroll to the tail.
  if (text == m_source) return;
  m_source = text;
  refresh(true);
}

void LogConsoleView::refresh(bool textChanged) {
  std::string filter = stdtext(m_filter->text());
  auto display = Presenter::display(m_source, filter);
  // The colour tag changes only when the placeholder flag flips, and it is set to secondary while
  // the placeholder shows.
  if (display.placeholder != m_placeholder) {
    m_placeholder = display.placeholder;
    Colours::tag(m_text, m_placeholder ? "secondary" : "");
  }
  // Line ends as the document stores them, or a "\r\n" would count two here and one there.
  std::string shown = Presenter::documentText(std::move(display.text));
  if (shown != m_shown) {
    auto edit = Presenter::edit(m_shown, shown);
    QScrollBar* bar = m_text->verticalScrollBar();
    // The scroll value is taken before the edit, so it can be corrected for the lines the edit
    // removes.
    int position = bar->value();
    QTextDocument* document = m_text->document();
    int removedBlocks = 0;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (edit.remove > 0) {
      // Offsets are UTF-8 bytes; the document counts UTF-16 units.
      int from = static_cast<int>(qtext(std::string_view(m_shown).substr(0, edit.keep)).size());
      int count = static_cast<int>(qtext(std::string_view(m_shown).substr(edit.keep, edit.remove)).size());
      cursor.setPosition(from);
      cursor.setPosition(from + count, QTextCursor::KeepAnchor);
      // The drop in block count gives the number of lines the removal took out, for the scroll
      // correction below.
      int blocksBefore = document->blockCount();
      cursor.removeSelectedText();
      removedBlocks = blocksBefore - document->blockCount();
    }
    if (!edit.append.empty()) {
      // Appended text always goes to the document's end, after whatever the removal left.
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(qtext(edit.append));
    }
    cursor.endEditBlock();
    m_shown = std::move(shown);
    // Lines cut from the front would drag what the reader looks at upwards; hold it in place.
    bar->setValue(std::max(0, position - removedBlocks));
  }
  // Only new source text, never a filter edit, can scroll to the end, and only when the presenter
  // says the filter follows the tail.
  if (textChanged && Presenter::followsTail(filter)) scrollToEnd();
}

void LogConsoleView::scrollToEnd() {
  QScrollBar* bar = m_text->verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace corvale
