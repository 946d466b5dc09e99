#include "runtime/MainQueue.h"

namespace corvale {

void ManualMainQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_ready.notify_one();
}

bool ManualMainQueue::runOne(std::chrono::steady_clock::duration timeout) {
  std::function<void()> job;
  {
    std::unique_lock lock(m_mutex);
    if (!m_ready.wait_for(lock, timeout, [&] { return !m_jobs.empty(); })) return false;
    job = std::move(m_jobs.front());
    m_jobs.pop_front();
  }
  job();
  return true;
}

std::size_t ManualMainQueue::runPending() {
  std::size_t count = 0;
  while (runOne()) ++count;
  return count;
}

bool ManualMainQueue::empty() const {
  std::lock_guard lock(m_mutex);
  return m_jobs.empty();
}

}  // namespace corvale
