#pragma once

// What the user reads, as opposed to what a widget was given: a button or menu title after Qt's shortcut marks,
// and a tooltip after Qt decided whether it is rich text. As UTF-8, so a failing comparison prints readably.

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <string>

namespace corvale::testing {

// "&&" draws one "&"; a lone "&" is not drawn (it underlines the next letter).
inline std::string shownTitle(const QString& title) {
  QString shown;
  for (qsizetype i = 0; i < title.size(); ++i) {
    if (title[i] == u'&' && i + 1 < title.size()) ++i;
    else if (title[i] == u'&') continue;
    shown += title[i];
  }
  return shown.toStdString();
}

// The text of the tooltip that hovering `widget` at `at` opens, as the tooltip label draws it; empty without one.
inline std::string shownToolTip(QWidget* widget, QPoint at) {
  auto tipLabels = [] {
    QList<QLabel*> labels;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* label = qobject_cast<QLabel*>(window); label && label->objectName() == "qtooltip_label" && label->isVisible())
        labels << label;
    return labels;
  };
  for (QLabel* earlier : tipLabels()) earlier->hide();  // so a widget without a tooltip can't read the last one
  QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &help);
  for (QLabel* label : tipLabels()) {
    bool rich = label->textFormat() == Qt::RichText ||
                (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) return label->text().toStdString();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText().toStdString();
  }
  return {};
}

}  // namespace corvale::testing
