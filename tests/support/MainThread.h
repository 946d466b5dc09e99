#pragma once

#include "runtime/MainQueue.h"

#include <future>
#include <thread>
#include <type_traits>

namespace corvale::testing {

// A thread that plays the application's main thread: it runs what is posted to its queue until it is destroyed.
// Tests that serve real sockets use it, so the test's own thread can block on a client.
class MainThread {
 public:
  MainThread() : m_thread([this](std::stop_token stop) {
      while (!stop.stop_requested()) m_queue.runOne(std::chrono::milliseconds(20));
      m_queue.runPending();
    }) {}
  ~MainThread() {
    m_thread.request_stop();
    m_thread.join();
  }

  MainQueue& queue() { return m_queue; }

  // Runs `job` on the main thread and returns its result.
  template <class F>
  auto sync(F job) -> std::invoke_result_t<F> {
    std::packaged_task<std::invoke_result_t<F>()> task(std::move(job));
    auto result = task.get_future();
    m_queue.post([&task] { task(); });
    return result.get();
  }

 private:
  ManualMainQueue m_queue;
  std::jthread m_thread;
};

}  // namespace corvale::testing
