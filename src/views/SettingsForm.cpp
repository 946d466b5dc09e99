/*
 * Builds a grouped settings page as one vertical column inside a scroll area. addSection appends
 * an optional header, a panel whose layout it returns for the rows, and an optional footer. finish
 * adds the closing stretch after the last section.
 */
#include "views/SettingsForm.h"

#include "presenters/Palette.h"
#include "views/Colours.h"
#include "views/TextStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvale {

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent) {
  // The content follows the viewport's width, and with no horizontal bar, wrapped text breaks at
  // the visible width.
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  m_sections = new QVBoxLayout(content);
  m_sections->setContentsMargins(20, 16, 20, 16);
  m_sections->setSpacing(4);
  setWidget(content);
}

QVBoxLayout* SettingsForm::addSection(const QString& header, const QString& footer) {
  // Spacing goes only between sections, never above the first.
  if (m_sections->count() > 0) m_sections->addSpacing(14);
  if (!header.isEmpty()) {
    auto* title = plainLabel(header, ColourName::secondary.data());
    applyTextStyle(title, TextStyle::subheadline, TextWeight::semibold);
    m_sections->addWidget(title);
  }
  auto* group = new QFrame;
  group->setFrameShape(QFrame::StyledPanel);
  // The Base role with auto-fill gives the panel its own background against the page.
  group->setBackgroundRole(QPalette::Base);
  group->setAutoFillBackground(true);
  auto* rows = new QVBoxLayout(group);
  rows->setContentsMargins(12, 10, 12, 10);
  rows->setSpacing(10);
  m_sections->addWidget(group);
  if (!footer.isEmpty()) {
    auto* caption = plainLabel(footer, ColourName::secondary.data(), true);
    applyTextStyle(caption, TextStyle::caption);
    m_sections->addWidget(caption);
  }
  return rows;
}

// Sections added after this call sit below the stretch.
void SettingsForm::finish() { m_sections->addStretch(1); }

QWidget* SettingsForm::labelledRow(const QString& title, QWidget* value) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // Top alignment keeps the title level with the first line of a value that wraps.
  layout->addWidget(plainLabel(title), 0, Qt::AlignTop);
  // The value takes the rest of the row, so a wrapping text breaks at the row's width, not at its own hint.
  if (auto* label = qobject_cast<QLabel*>(value)) label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  layout->addWidget(value, 1, Qt::AlignTop);
  return row;
}

QLabel* SettingsForm::plainLabel(const QString& text, const char* colourName, bool wraps) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wraps);
  // A null or empty colour name leaves the label untagged.
  if (colourName && *colourName) Colours::tag(label, colourName);
  return label;
}

}  // namespace corvale
