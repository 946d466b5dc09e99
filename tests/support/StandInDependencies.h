#pragma once

// Every client live against the stand-in toolchain, under its temp home, on the real clock.

#include "features/Dependencies.h"
#include "support/FakeXcode.h"

#include <chrono>
#include <memory>

namespace corvale::testing {

inline Dependencies standInDependencies(const FakeXcode& fake) {
  Dependencies d = Dependencies::test();
  d.paths = fake.paths();
  d.tools = fake.toolPaths();
  d.clock = std::make_shared<LiveClock>();
  d.date = [] { return std::chrono::system_clock::now(); };
  d.xcodeClient = XcodeClient::live(d.tools, d.paths, d.clock);
  d.simulatorClient = SimulatorClient::live(d.tools);
  d.deviceClient = DeviceClient::live(d.tools);
  d.resetClient = ResetClient::live(d.tools, d.paths);
  d.slimClient = SlimClient::live(d.tools, {}, d.clock);
  d.thumbnailer = nullptr;  // the samples have no icon to draw
  return d;
}

}  // namespace corvale::testing
