#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>

namespace corvale {

// Orders operations by key: a run starts only after the previous run for its key has ended, whatever its
// outcome; runs for different keys do not wait for each other. Memory changes use the simulator's UDID as key.
//
// A run waits, and then works, on the calling thread (an effect's own worker), so queued runs never hold a
// bounded pool that the run ahead of them needs.
class SlimQueue {
 public:
  // Runs `operation(token)` after the key's previous run. Returns nothing, without running the operation, when
  // `token` was stopped by the time the previous run ended; a stop while waiting does not cut the wait short.
  // A stop during the operation reaches it through `token`; the operation decides how to end.
  template <class F>
  auto run(const std::string& key, std::stop_token token, F&& operation)
      -> std::optional<std::invoke_result_t<F, std::stop_token>> {
    std::promise<void> done;
    auto previous = chain(key, done.get_future().share());
    // The chain moves on when this run ends, even if the operation throws.
    struct Finish {
      SlimQueue& queue;
      const std::string& key;
      std::promise<void>& done;
      ~Finish() { queue.finish(key, done); }
    } finish{*this, key, done};
    if (previous.valid()) previous.wait();
    if (token.stop_requested()) return std::nullopt;
    return std::forward<F>(operation)(token);
  }

  // Runs accepted for `key` that have not ended yet (the one running included).
  std::size_t activeRuns(const std::string& key) const;
  // Keys ever used; each keeps exactly one tail.
  std::size_t tailCount() const;

 private:
  // Stores `tail` as the key's new tail and returns the one it replaced (invalid when there was none).
  std::shared_future<void> chain(const std::string& key, std::shared_future<void> tail);
  void finish(const std::string& key, std::promise<void>& done);

  mutable std::mutex m_mutex;
  std::map<std::string, std::shared_future<void>> m_tails;
  std::map<std::string, std::size_t> m_active;
};

}  // namespace corvale
