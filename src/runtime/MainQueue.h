#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace corvale {

// The main thread's queue: reducers and views run there. The app posts through Qt's event loop; tests and
// benchmarks pump a ManualMainQueue themselves.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void post(std::function<void()> job) = 0;
};

class ManualMainQueue final : public MainQueue {
 public:
  void post(std::function<void()> job) override;
  // Runs one job if one arrives before `timeout`; false when none did.
  bool runOne(std::chrono::steady_clock::duration timeout = {});
  // Runs jobs until none is waiting; returns how many ran.
  std::size_t runPending();
  bool empty() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_jobs;
};

}  // namespace corvale
