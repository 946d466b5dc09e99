/*
 * Shows the shown project's status line: a phase symbol that can pulse, a bold title, elapsed
 * time, error and warning counts, and a right-aligned message shortened to fit. bindSlice feeds
 * each StatusRowPresenter::row to render, which updates every label and hides the parts the row
 * lacks. The pulse is an opacity animation on the symbol, started and stopped only when the row's
 * pulsing state flips.
 */
#include "views/StatusRowView.h"

#include "views/Binding.h"
#include "views/Colours.h"
#include "views/ElidedLabel.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>

namespace corvale {

namespace {

// The message's widest extent, in pixels.
constexpr int messageWidth = 320;

}  // namespace

StatusRowView::StatusRowView(ProjectStore store, QWidget* parent) : QWidget(parent) {
  setObjectName("statusRow");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(12);

  m_symbol = new QLabel;
  m_symbol->setObjectName("statusPhaseSymbol");
  // The effect is owned by the symbol; the animation below drives its opacity.
  auto* effect = new QGraphicsOpacityEffect(m_symbol);
  effect->setOpacity(1.0);
  m_symbol->setGraphicsEffect(effect);
  m_pulse = new QPropertyAnimation(effect, "opacity", this);
  // Each 1 s cycle fades from full opacity to 0.3 at the halfway point and back; a loop count of
  // -1 repeats it until stopped.
  m_pulse->setDuration(1000);
  m_pulse->setKeyValueAt(0, 1.0);
  m_pulse->setKeyValueAt(0.5, 0.3);
  m_pulse->setKeyValueAt(1, 1.0);
  m_pulse->setLoopCount(-1);
  row->addWidget(m_symbol);

  m_title = new QLabel;
  m_title->setObjectName("statusPhaseTitle");
  QFont headline = m_title->font();
  headline.setBold(true);
  m_title->setFont(headline);
  row->addWidget(m_title);

  m_elapsed = new QLabel;
  m_elapsed->setObjectName("statusElapsed");
  Colours::tag(m_elapsed, "secondary");
  row->addWidget(m_elapsed);
  row->addStretch(1);

  // Builds a symbol and number pair for each count.
  auto count = [&](QLabel*& symbol, QLabel*& number, const char* name) {
    symbol = new QLabel;
    number = new QLabel;
    number->setObjectName(name);
    row->addWidget(symbol);
    // The negative spacing pulls the number toward its symbol, against the row's spacing of 12.
    row->addSpacing(-8);
    row->addWidget(number);
  };
  count(m_errorSymbol, m_errors, "statusErrorCount");
  Symbols::set(m_errorSymbol, "xmark.octagon.fill", "red", 14);
  Colours::tag(m_errors, "red");
  count(m_warningSymbol, m_warnings, "statusWarningCount");
  Symbols::set(m_warningSymbol, "exclamationmark.triangle.fill", "yellow", 14);
  Colours::tag(m_warnings, "yellow");

  // As wide as the message up to its limit, narrower when the pane is, shortened in the middle to fit.
  m_message = new ElidedLabel;
  m_message->setObjectName("statusMessage");
  m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  m_message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_message->setMaximumWidth(messageWidth);
  QFont caption = m_message->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.9);
  m_message->setFont(caption);
  Colours::tag(m_message, "secondary");
  row->addWidget(m_message);

  bindSlice(this, store, &StatusRowPresenter::row, [this](const StatusRowPresenter::Row& row) { render(row); });
}

void StatusRowView::render(const StatusRowPresenter::Row& row) {
  Symbols::set(m_symbol, row.mark.symbol, row.mark.colour, 16);
  // The pulsing property remembers the last state, so the animation is started or stopped only on
  // a change and not restarted on every render.
  if (m_symbol->property("pulsing").toBool() != row.pulsing) {
    m_symbol->setProperty("pulsing", row.pulsing);
    if (row.pulsing) {
      m_pulse->start();
    } else {
      m_pulse->stop();
      // Stopping leaves the opacity wherever the fade was; it is reset to full.
      static_cast<QGraphicsOpacityEffect*>(m_symbol->graphicsEffect())->setOpacity(1.0);
    }
  }
  setTextIfChanged(m_title, qtext(row.title));
  m_elapsed->setVisible(row.elapsed.has_value());
  setTextIfChanged(m_elapsed, row.elapsed ? qtext(*row.elapsed) : QString());
  // A count of zero hides both its symbol and its number.
  m_errorSymbol->setVisible(row.errors > 0);
  m_errors->setVisible(row.errors > 0);
  setTextIfChanged(m_errors, QString::number(row.errors));
  m_warningSymbol->setVisible(row.warnings > 0);
  m_warnings->setVisible(row.warnings > 0);
  setTextIfChanged(m_warnings, QString::number(row.warnings));

  m_message->setVisible(row.message.has_value());
  // One line: the message's own line breaks read as spaces.
  m_message->setFullText(lineBreaksAs(row.message ? qtext(*row.message) : QString(), u' '));
}

}  // namespace corvale
