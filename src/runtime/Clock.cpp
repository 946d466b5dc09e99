/*
 * Implements the live clock on the steady clock, a counting UUID generator for tests, and two ways
 * to split a date into calendar fields, in the local zone or in UTC.
 */
#include "runtime/Clock.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace corvale {

Duration LiveClock::now() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

bool LiveClock::sleepFor(Duration duration, std::stop_token token) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // The predicate is never true, so wait_for returns false whether it timed out or was stopped.
  // The result therefore rests on stop_requested alone: true after a full sleep, false when the
  // token stopped it.
  return !wake.wait_for(lock, token, duration, [] { return false; }) && !token.stop_requested();
}

UUIDGenerator incrementingUUIDs() {
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  return [counter] {
    std::uint64_t value = counter->fetch_add(1);
    UUID uuid;
    // The counter fills the last eight bytes big-endian and leaves the first eight zero, so the
    // third id (value 2) ends in byte 02.
    for (int i = 0; i < 8; ++i) uuid.bytes[15 - i] = static_cast<std::uint8_t>(value >> (i * 8));
    return uuid;
  };
}

}  // namespace corvale

namespace corvale {

LocalTime systemLocalTime() {
  return [](Date date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
  };
}

LocalTime utcLocalTime() {
  return [](Date date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    return fields;
  };
}

}  // namespace corvale
