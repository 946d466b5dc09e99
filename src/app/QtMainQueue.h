#pragma once

#include "runtime/MainQueue.h"

#include <QObject>

namespace corvale {

// Posts jobs to the Qt event loop of the thread that owns `context` (the GUI thread).
class QtMainQueue final : public MainQueue {
 public:
  explicit QtMainQueue(QObject* context) : m_context(context) {}
  void post(std::function<void()> job) override;

 private:
  QObject* m_context;
};

}  // namespace corvale
