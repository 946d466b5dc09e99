#include "support/TestClock.h"

#include "runtime/Effect.h"

#include <algorithm>
#include <utility>

namespace corvale {

Duration TestClock::now() const {
  std::lock_guard lock(m_mutex);
  return m_now;
}

bool TestClock::sleepFor(Duration duration, std::stop_token token) {
  std::unique_lock lock(m_mutex);
  Sleeper sleeper{m_now + duration, currentEffectSerial};
  m_sleepers.push_back(&sleeper);
  m_parking->park();
  m_wake.wait(lock, token, [&] { return sleeper.woken; });
  if (!sleeper.woken) {
    // Cancelled: whoever wakes a sleeper unparks it; here nobody did.
    m_sleepers.remove(&sleeper);
    lock.unlock();
    m_parking->unpark();
    return false;
  }
  return true;
}

void TestClock::advance(Duration by) {
  Duration target;
  {
    std::lock_guard lock(m_mutex);
    target = m_now + by;
  }
  for (;;) {
    settle();
    std::unique_lock lock(m_mutex);
    auto due = std::min_element(m_sleepers.begin(), m_sleepers.end(),
                                [](const Sleeper* a, const Sleeper* b) {
                                  return a->deadline != b->deadline ? a->deadline < b->deadline : a->effect < b->effect;
                                });
    if (due == m_sleepers.end() || (*due)->deadline > target) {
      m_now = target;
      lock.unlock();
      settle();
      return;
    }
    Sleeper* sleeper = *due;
    m_sleepers.erase(due);
    m_now = std::max(m_now, sleeper->deadline);
    sleeper->woken = true;
    lock.unlock();
    // Unparked here, not by the sleeper, so settle() cannot see it parked while it runs on.
    m_parking->unpark();
    m_wake.notify_all();
  }
}

std::size_t TestClock::sleeperCount() const {
  std::lock_guard lock(m_mutex);
  return m_sleepers.size();
}

bool TestGate::wait(std::stop_token token) {
  std::unique_lock lock(m_mutex);
  if (m_open) return true;
  ++m_waiting;
  m_parking->park();
  m_opened.wait(lock, token, [&] { return m_open; });
  if (!m_open) {
    --m_waiting;
    lock.unlock();
    m_parking->unpark();
    return false;
  }
  return true;
}

void TestGate::open() {
  std::size_t released;
  {
    std::lock_guard lock(m_mutex);
    if (m_open) return;
    m_open = true;
    released = std::exchange(m_waiting, 0);
  }
  for (std::size_t i = 0; i < released; ++i) m_parking->unpark();
  m_opened.notify_all();
}

std::size_t TestGate::waiting() const {
  std::lock_guard lock(m_mutex);
  return m_waiting;
}

}  // namespace corvale
