#pragma once

#include <functional>
#include <mutex>

namespace corvale {

// Counts the effects that are parked on a test double (sleeping on a TestClock, waiting at a TestGate), so a
// test can wait until every running effect is parked before it moves time or opens a gate.
class Parking {
 public:
  void park() { change(+1); }
  void unpark() { change(-1); }
  std::size_t parked() const {
    std::lock_guard lock(m_mutex);
    return m_parked;
  }
  // Called after every change (the test store wakes its main-queue pump with it).
  void setOnChange(std::function<void()> onChange) {
    std::lock_guard lock(m_mutex);
    m_onChange = std::move(onChange);
  }

 private:
  void change(int delta) {
    std::function<void()> onChange;
    {
      std::lock_guard lock(m_mutex);
      m_parked = static_cast<std::size_t>(static_cast<long>(m_parked) + delta);
      onChange = m_onChange;
    }
    if (onChange) onChange();
  }
  mutable std::mutex m_mutex;
  std::size_t m_parked = 0;
  std::function<void()> m_onChange;
};

}  // namespace corvale
