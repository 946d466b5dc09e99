#include "clients/SlimQueue.h"

namespace corvale {

std::shared_future<void> SlimQueue::chain(const std::string& key, std::shared_future<void> tail) {
  std::lock_guard lock(m_mutex);
  auto& slot = m_tails[key];
  auto previous = std::move(slot);
  slot = std::move(tail);
  ++m_active[key];
  return previous;
}

void SlimQueue::finish(const std::string& key, std::promise<void>& done) {
  {
    std::lock_guard lock(m_mutex);
    --m_active[key];
  }
  done.set_value();
}

std::size_t SlimQueue::activeRuns(const std::string& key) const {
  std::lock_guard lock(m_mutex);
  auto it = m_active.find(key);
  return it == m_active.end() ? 0 : it->second;
}

std::size_t SlimQueue::tailCount() const {
  std::lock_guard lock(m_mutex);
  return m_tails.size();
}

}  // namespace corvale
