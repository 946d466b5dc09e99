#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <stop_token>

#include "runtime/UUID.h"

namespace corvale {

using Duration = std::chrono::nanoseconds;
using Date = std::chrono::system_clock::time_point;

// The clock every timer sleeps on; tests inject a TestClock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Duration now() const = 0;
  // Sleeps for `duration`; false when `token` asked to stop first.
  virtual bool sleepFor(Duration duration, std::stop_token token) = 0;
};

class LiveClock final : public Clock {
 public:
  Duration now() const override;
  bool sleepFor(Duration duration, std::stop_token token) override;
};

// The current date and fresh ids, injectable so tests are stable.
using DateGenerator = std::function<Date()>;
using UUIDGenerator = std::function<UUID()>;

// The calendar fields of a date in the user's time zone; injectable so dated names are stable in tests.
using LocalTime = std::function<std::tm(Date)>;
LocalTime systemLocalTime();
LocalTime utcLocalTime();

// Counts up from 00000000-0000-0000-0000-000000000000, for tests.
UUIDGenerator incrementingUUIDs();

}  // namespace corvale
