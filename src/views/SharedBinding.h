#pragma once

// Re-renders a widget from a shared value (a settings file, a user-defaults key) for as long as the widget lives:
//   bindShared(this, m_settings, [this](const SlimSettings& s) { render(s); });
// render runs once now and then on the main thread after each change, whichever thread wrote it; it reads the
// latest value, so a burst of writes may render once. Writes widgets under QSignalBlocker, never sends.

#include "runtime/Shared.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace corvale {

class SharedObservationHolder final : public QObject {
 public:
  SharedObservationHolder(QObject* parent, Connection connection)
      : QObject(parent), m_connection(std::move(connection)) {}

 private:
  Connection m_connection;
};

template <class T, class Render>
void bindShared(QObject* owner, const Shared<T>& shared, Render render) {
  render(shared.get());
  QPointer<QObject> guard(owner);
  auto connection = shared.observe([guard, shared, render](const T&) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, shared, render] {
          if (guard) render(shared.get());
        },
        Qt::QueuedConnection);
  });
  new SharedObservationHolder(owner, std::move(connection));
}

}  // namespace corvale
