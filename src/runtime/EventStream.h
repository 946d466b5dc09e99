#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace corvale {

// An unbounded stream of events from one producer to one consumer. The producer never blocks. When the consumer
// stops listening (its EventStream is destroyed or cancel() is called) or the producer finishes, the termination
// handler runs once, so a producer can stop the work that feeds it (Shell terminates its tool).
template <class T>
class EventStream {
  struct State {
    std::mutex mutex;
    std::condition_variable_any ready;
    std::deque<T> events;
    bool finished = false;
    bool consumerGone = false;
    bool terminationDone = false;
    bool consumerWaiting = false;
    std::function<void()> onTermination;

    void terminate(std::unique_lock<std::mutex>& lock) {
      if (terminationDone) return;
      terminationDone = true;
      auto handler = std::move(onTermination);
      lock.unlock();
      if (handler) handler();
      lock.lock();
    }
  };

 public:
  class Continuation {
   public:
    // Returns false once the consumer has gone: the event is dropped.
    bool yield(T event) const {
      std::unique_lock lock(m_state->mutex);
      if (m_state->finished || m_state->consumerGone) return false;
      m_state->events.push_back(std::move(event));
      bool wake = m_state->consumerWaiting;
      lock.unlock();
      if (wake) m_state->ready.notify_one();
      return true;
    }
    void finish() const {
      std::unique_lock lock(m_state->mutex);
      if (m_state->finished) return;
      m_state->finished = true;
      m_state->ready.notify_all();
      m_state->terminate(lock);
    }
    // Runs when the consumer stops listening or the stream finishes; at once if that already happened.
    void onTermination(std::function<void()> handler) const {
      std::unique_lock lock(m_state->mutex);
      if (m_state->terminationDone || m_state->consumerGone) {
        lock.unlock();
        if (handler) handler();
        return;
      }
      m_state->onTermination = std::move(handler);
    }
    bool isConsumerGone() const {
      std::lock_guard lock(m_state->mutex);
      return m_state->consumerGone;
    }

   private:
    friend class EventStream;
    explicit Continuation(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
  };

  // Creates the stream and hands its continuation to `build` at once (the producer starts there).
  static EventStream make(const std::function<void(Continuation)>& build) {
    auto state = std::make_shared<State>();
    EventStream stream(state);
    build(Continuation(state));
    return stream;
  }
  static std::pair<EventStream, Continuation> makeWithContinuation() {
    auto state = std::make_shared<State>();
    return {EventStream(state), Continuation(state)};
  }

  EventStream(EventStream&&) noexcept = default;
  EventStream& operator=(EventStream&& other) noexcept {
    if (this != &other) {
      cancel();
      m_state = std::move(other.m_state);
    }
    return *this;
  }
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;
  ~EventStream() { cancel(); }

  // The next event, or nothing when the stream has finished or `token` asked to stop.
  std::optional<T> next(std::stop_token token = {}) {
    std::unique_lock lock(m_state->mutex);
    m_state->consumerWaiting = true;
    m_state->ready.wait(lock, token, [&] { return !m_state->events.empty() || m_state->finished; });
    m_state->consumerWaiting = false;
    if (m_state->events.empty()) return std::nullopt;
    T event = std::move(m_state->events.front());
    m_state->events.pop_front();
    return event;
  }

  // Every event available now (waiting for at least one), for consumers that keep up with fast producers.
  std::deque<T> nextBatch(std::stop_token token = {}) {
    std::deque<T> batch;
    std::unique_lock lock(m_state->mutex);
    m_state->consumerWaiting = true;
    m_state->ready.wait(lock, token, [&] { return !m_state->events.empty() || m_state->finished; });
    m_state->consumerWaiting = false;
    batch.swap(m_state->events);
    return batch;
  }

  // Stop listening: drops what is buffered and runs the termination handler.
  void cancel() {
    if (!m_state) return;
    std::unique_lock lock(m_state->mutex);
    if (m_state->consumerGone) return;
    m_state->consumerGone = true;
    m_state->events.clear();
    m_state->terminate(lock);
  }

 private:
  explicit EventStream(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  std::shared_ptr<State> m_state;
};

}  // namespace corvale
