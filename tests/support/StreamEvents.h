#pragma once

#include "models/BuildEvent.h"
#include "runtime/EventStream.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace corvale::testing {

// The next event's description ("output(Hello)", "finished(0)"), or "end"; a stream that stays silent fails the
// test instead of hanging it.
inline std::string nextEvent(EventStream<BuildEvent>& stream) {
  std::stop_source timeout;
  std::jthread watchdog([&timeout](std::stop_token done) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, done, patience, [] { return false; });
    if (!done.stop_requested()) timeout.request_stop();
  });
  auto event = stream.next(timeout.get_token());
  if (timeout.stop_requested()) {
    ADD_FAILURE() << "no event within " << patience.count() << " s";
    return "timeout";
  }
  return event ? describe(*event) : "end";
}

// Every remaining event's description, up to and including the last.
inline std::vector<std::string> remainingEvents(EventStream<BuildEvent>& stream) {
  std::vector<std::string> events;
  for (std::string event = nextEvent(stream); event != "end" && event != "timeout"; event = nextEvent(stream))
    events.push_back(event);
  return events;
}

}  // namespace corvale::testing
