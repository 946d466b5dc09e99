#pragma once

// A project feature wired to the stand-in toolchain: real clients, real processes, real files under the stand-in's
// temp home, and a main queue the test pumps.

#include "features/ProjectFeature.h"
#include "runtime/MainQueue.h"
#include "support/Eventually.h"
#include "support/FakeXcode.h"
#include "support/StandInDependencies.h"

#include <chrono>

namespace corvale::testing {

struct StandInHarness {
  FakeXcode fake;
  ManualMainQueue queue;
  Dependencies deps = standInDependencies(fake);

  // Runs main-queue jobs until `done` holds; false when `timeout` passed first.
  template <class Predicate>
  bool pumpUntil(Predicate done, std::chrono::seconds timeout = patience) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      queue.runOne(std::chrono::milliseconds(10));
    }
    return true;
  }
};

}  // namespace corvale::testing
