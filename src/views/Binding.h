#pragma once

// Re-renders a widget from a store slice for as long as the widget lives:
//   bindSlice(this, store, [](const State& s) { return SidebarPresenter::present(s); },
//             [this](const SidebarPresentation& p) { render(p); });
// render runs once now and then inside Store::send after every action that changed the slice, so it must not
// destroy the widget that sent the action (use deleteLater) and must not send: write widgets under
// QSignalBlocker, and only when the value differs.

#include "views/ViewStore.h"

#include <QLabel>
#include <QObject>

namespace corvale {

// Holds a store observation and ends it with its parent.
class ObservationHolder final : public QObject {
 public:
  ObservationHolder(QObject* parent, Connection connection) : QObject(parent), m_connection(std::move(connection)) {}

 private:
  Connection m_connection;
};

template <class S, class A, class Select, class Render>
void bindSlice(QObject* owner, const ViewStore<S, A>& store, Select select, Render render) {
  if (const S* state = store.find()) render(select(*state));
  new ObservationHolder(owner, store.observe(select, render));
}

// Change-only writes for render functions.
inline void setTextIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

inline void setVisibleIfChanged(QWidget* widget, bool visible) {
  if (widget->isVisibleTo(widget->parentWidget()) != visible) widget->setVisible(visible);
}

}  // namespace corvale
