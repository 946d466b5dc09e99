#pragma once

#include "clients/Footprints.h"
#include "clients/SlimError.h"
#include "clients/SlimQueue.h"
#include "clients/ToolPaths.h"
#include "models/SimulatorFootprint.h"
#include "models/SlimOutcome.h"
#include "runtime/Clock.h"
#include "runtime/Result.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace corvale {

// Time limits of memory reduction; injectable so tests of a hung simulator take milliseconds.
struct SlimLimits {
  Duration command = std::chrono::seconds(120);  // every command run inside or against a simulator
  Duration batch = command;                      // a batch of service changes; apart so a test can hang only it
  Duration shutdown = std::chrono::seconds(30);  // waiting for a simulator to reach the shut-down state
  Duration poll = std::chrono::milliseconds(500);
};

// Switches launchd services of a booted simulator off and on, and measures simulators' memory.
struct SlimClient {
  // Called with each progress text; returns when the caller has taken it.
  using Progress = std::function<void(const std::string& text)>;

  // Every label the simulator's system domain reports disabled, catalogue or not.
  std::function<Result<std::set<std::string>, SlimFailure>(const std::string& udid, std::stop_token)> readDisabled;
  // Makes the simulator end up with exactly `wanted` switched off among the catalogue's labels, rebooting it to
  // apply and check the change. Runs for one simulator never overlap.
  std::function<Result<SlimOutcome, SlimFailure>(const std::string& udid, const std::set<std::string>& wanted,
                                                 const Progress& progress, std::stop_token)>
      ensure;
  // Never fails; simulators whose processes are not found are absent.
  std::function<std::map<std::string, SimulatorFootprint>(const std::vector<std::string>& udids, std::stop_token)>
      measure;

  // Boots, shuts down and polls simulators with the simulator client's functions.
  static SlimClient live(ToolPaths tools, SlimLimits limits = {},
                         std::shared_ptr<Clock> clock = std::make_shared<LiveClock>(),
                         std::shared_ptr<const ProcessInfo> processes = ProcessInfo::live());
  static SlimClient test();
};

}  // namespace corvale
