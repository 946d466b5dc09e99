#pragma once

#include "runtime/Clock.h"

#include <atomic>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

namespace corvale {

// What an operation raced against a time limit gave, and whether the limit stopped it first.
template <class T>
struct TimeLimited {
  T value;
  bool timedOut = false;
};

// Runs `operation` with a token that stops when `caller` stops or `limit` passes on `clock`, whichever comes first.
// The timer is stopped and joined before this returns, so an operation that ran out of time has returned by then.
template <class Operation>
auto withTimeLimit(Clock& clock, Duration limit, std::stop_token caller, Operation&& operation)
    -> TimeLimited<std::invoke_result_t<Operation&, std::stop_token>> {
  std::stop_source inner;
  std::stop_callback forward(caller, [&inner] { inner.request_stop(); });
  std::atomic<bool> decided = false;
  std::jthread timer([&](std::stop_token timerToken) {
    if (clock.sleepFor(limit, timerToken) && !decided.exchange(true)) inner.request_stop();
  });
  auto value = operation(inner.get_token());
  bool timedOut = decided.exchange(true);
  timer.request_stop();
  timer.join();
  return {std::move(value), timedOut};
}

}  // namespace corvale
