#pragma once

#include <chrono>
#include <thread>

namespace corvale::testing {

// How long a test waits for something another thread or process does on its own time before it gives up. Only a
// failing test ever waits this long, so it is generous: a busy two-core machine under a sanitizer, where one
// stand-in command can take seconds, must never reach it. It stays below ctest's per-test limit (./test gives
// 120 s), so a stuck wait reports its own failure instead of being killed without one.
inline constexpr std::chrono::seconds patience{90};

// Polls `condition` until it holds; false once `patience` has passed. For states another thread or process
// reaches without telling the test.
template <class Predicate>
bool eventually(Predicate condition) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace corvale::testing
