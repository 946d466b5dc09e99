#pragma once

#include "runtime/Clock.h"
#include "support/Parking.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

namespace corvale {

// A clock that moves only when the test says so. advance() first waits until every running effect is parked
// (through the settle function its TestStore installs), then wakes the due sleepers in deadline order.
class TestClock final : public Clock {
 public:
  TestClock() : m_parking(std::make_shared<Parking>()) {}

  Duration now() const override;
  bool sleepFor(Duration duration, std::stop_token token) override;

  void advance(Duration by);
  std::size_t sleeperCount() const;

  const std::shared_ptr<Parking>& parking() const { return m_parking; }
  void setSettle(std::function<void()> settle) { m_settle = std::move(settle); }

 private:
  struct Sleeper {
    Duration deadline;
    std::uint64_t effect;  // equal deadlines wake in effect start order
    bool woken = false;
  };
  void settle() {
    if (m_settle) m_settle();
  }

  mutable std::mutex m_mutex;
  std::condition_variable_any m_wake;
  Duration m_now{0};
  std::list<Sleeper*> m_sleepers;
  std::shared_ptr<Parking> m_parking;
  std::function<void()> m_settle;
};

// A door an effect waits at until the test opens it; a waiting effect counts as parked.
class TestGate {
 public:
  explicit TestGate(std::shared_ptr<Parking> parking) : m_parking(std::move(parking)) {}
  // False when `token` asked to stop first.
  bool wait(std::stop_token token = {});
  void open();
  std::size_t waiting() const;

 private:
  std::shared_ptr<Parking> m_parking;
  mutable std::mutex m_mutex;
  std::condition_variable_any m_opened;
  bool m_open = false;
  std::size_t m_waiting = 0;
};

}  // namespace corvale
