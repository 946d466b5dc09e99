#include "app/QtMainQueue.h"

#include <QMetaObject>

namespace corvale {

void QtMainQueue::post(std::function<void()> job) {
  QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

}  // namespace corvale
