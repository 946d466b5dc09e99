#include "agent/AgentProject.h"
#include "agent/AgentSimulator.h"
#include "features/ProjectFeatureHarness.h"
#include "support/FormatByteCount.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using nlohmann::json;

Simulator simulator(std::string id, std::string name, Simulator::State state = Simulator::State::shutdown,
                    std::string runtime = "iOS 18.2") {
  return Simulator{std::move(id), std::move(name), std::move(runtime), state, true};
}

BuildIssue issue(IssueSeverity severity, int number) {
  BuildIssue made;
  made.id = UUID::random();
  made.severity = severity;
  made.filePath = "/src/File" + std::to_string(number) + ".swift";
  made.line = number;
  made.message = "message " + std::to_string(number);
  return made;
}

std::vector<std::string> keys(const json& object) {
  std::vector<std::string> names;
  for (const auto& [key, value] : object.items()) names.push_back(key);
  return names;
}

TEST(AgentProject, BareProjectLeavesOptionalKeysOut) {
  testing::ProjectHarness harness;
  Project project = testing::ProjectHarness::sampleProject();
  project.scheme.reset();
  json encoded = AgentProject::make(harness.state(project), {}, 50, false);
  EXPECT_EQ(keys(encoded), (std::vector<std::string>{"configuration", "elapsedSeconds", "errors", "id", "isActive",
                                                     "issues", "issuesTruncated", "name", "path", "phase",
                                                     "reducingMemory", "warnings"}));
  EXPECT_EQ(encoded["id"], "11111111-2222-3333-4444-555555555555");
  EXPECT_EQ(encoded["phase"], "idle");
  EXPECT_EQ(encoded["isActive"], false);
}

TEST(AgentProject, EveryFieldWhenSet) {
  testing::ProjectHarness harness;
  auto state = harness.state();
  state.phase = BuildPhase::running;
  state.statusMessage = "Running — console attached.";
  state.elapsed = 12.25;
  state.lastFinishedAt = Date(std::chrono::seconds(1741944413) + std::chrono::milliseconds(900));
  state.runningBundleID = "com.example.Shop";
  state.isSlimming = true;
  BuildIssue bare;
  bare.id = UUID::random();
  bare.severity = IssueSeverity::note;
  bare.message = "just a note";
  state.issues.append(bare);
  json encoded = AgentProject::make(state, {}, 50, true);
  EXPECT_EQ(encoded["scheme"], "Shop");
  EXPECT_EQ(encoded["status"], "Running — console attached.");
  EXPECT_EQ(encoded["elapsedSeconds"], 12.25);
  EXPECT_EQ(encoded["lastFinishedAt"], "2025-03-14T09:26:53Z");
  EXPECT_EQ(encoded["runningBundleID"], "com.example.Shop");
  EXPECT_EQ(encoded["reducingMemory"], true);
  EXPECT_EQ(encoded["phase"], "running");
  EXPECT_EQ(encoded["isActive"], true);
  EXPECT_EQ(encoded["issues"], json::parse(R"([{"severity": "note", "message": "just a note"}])"));
}

TEST(AgentProject, IssueLimitOnlyForTheStatusAnswer) {
  testing::ProjectHarness harness;
  for (int count : {50, 51}) {
    auto state = harness.state();
    for (int i = 0; i < count; ++i) state.issues.append(issue(i % 3 ? IssueSeverity::warning : IssueSeverity::error, i));
    auto limited = AgentProject::make(state, {}, 50, false);
    EXPECT_EQ(limited.issues.size(), 50u);
    EXPECT_EQ(limited.issuesTruncated, count == 51);
    EXPECT_EQ(limited.errors + limited.warnings, count);
    EXPECT_EQ(limited.issues.back().message, "message 49");
    auto every = AgentProject::make(state, {}, 50, true);
    EXPECT_EQ(every.issues.size(), static_cast<std::size_t>(count));
    EXPECT_FALSE(every.issuesTruncated);
    json first = every.issues.front();
    EXPECT_EQ(first, json::parse(R"({"severity": "error", "file": "/src/File0.swift", "line": 0, "message": "message 0"})"));
  }
}

TEST(AgentProject, Destinations) {
  testing::ProjectHarness harness;
  auto base = harness.state();
  base.availableSimulators.append(simulator("OWN", "iPhone 15", Simulator::State::shutdown, "iOS 17.5"));
  base.availableSimulators.append(simulator("BOTH", "Stale name"));
  base.availableDevices.append(Device{"DEVICE", "Ann's iPhone", "18.1"});
  std::vector<Simulator> monitored = {simulator("BOTH", "iPhone 16 Pro"), simulator("BOTH", "Second of that id")};
  struct Case {
    std::optional<std::string> udid;
    std::optional<json> destination;
  };
  std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {"corvale.destination.mac", json{{"kind", "mac"}, {"name", "My Mac"}}},
      {"BOTH", json{{"kind", "simulator"}, {"udid", "BOTH"}, {"name", "iPhone 16 Pro \u00b7 iOS 18.2"}}},
      {"OWN", json{{"kind", "simulator"}, {"udid", "OWN"}, {"name", "iPhone 15 \u00b7 iOS 17.5"}}},
      {"DEVICE", json{{"kind", "device"}, {"udid", "DEVICE"}, {"name", "Ann's iPhone \u00b7 18.1"}}},
      {"GONE", json{{"kind", "unknown"}, {"udid", "GONE"}}},
  };
  for (const auto& c : cases) {
    auto state = base;
    state.project.destinationUDID = c.udid;
    json encoded = AgentProject::make(state, monitored, 50, true);
    if (c.destination) EXPECT_EQ(encoded["destination"], *c.destination) << c.udid.value_or("none");
    else EXPECT_FALSE(encoded.contains("destination"));
  }
}

TEST(AgentProject, PhaseTexts) {
  std::vector<std::tuple<BuildPhase, std::string, bool>> cases = {
      {BuildPhase::idle, "idle", false},           {BuildPhase::resolvingPackages, "resolving-packages", true},
      {BuildPhase::building, "building", true},    {BuildPhase::installing, "installing", true},
      {BuildPhase::launching, "launching", true},  {BuildPhase::running, "running", true},
      {BuildPhase::archiving, "archiving", true},  {BuildPhase::succeeded, "succeeded", false},
      {BuildPhase::failed, "failed", false},       {BuildPhase::cancelled, "stopped", false},
  };
  testing::ProjectHarness harness;
  auto state = harness.state();
  for (const auto& [phase, text, active] : cases) {
    state.phase = phase;
    auto record = AgentProject::make(state, {}, 50, true);
    EXPECT_EQ(record.phase, text);
    EXPECT_EQ(record.isActive, active) << text;
  }
}

TEST(AgentSimulator, MemoryOnlyWhenBootedAndMeasured) {
  SimulatorFootprint footprint{42, 3LL << 30};
  struct Case {
    Simulator::State state;
    std::optional<SimulatorSlimStatus> status;
    json expected;  // beyond udid, name, runtime, state and projects
  };
  std::vector<Case> cases = {
      {Simulator::State::booted, std::nullopt, json::object()},
      {Simulator::State::booted, SimulatorSlimStatus{}, json::object()},
      {Simulator::State::shutdown, SimulatorSlimStatus{0, footprint}, json{{"servicesOff", 0}, {"reducedMemory", false}}},
      {Simulator::State::booted, SimulatorSlimStatus{std::nullopt, footprint},
       json{{"processes", 42}, {"memoryBytes", 3LL << 30}, {"memory", formatMemoryByteCount(3LL << 30)}}},
      {Simulator::State::booted, SimulatorSlimStatus{117, footprint},
       json{{"servicesOff", 117}, {"reducedMemory", true}, {"processes", 42}, {"memoryBytes", 3LL << 30},
            {"memory", formatMemoryByteCount(3LL << 30)}}},
  };
  for (const auto& c : cases) {
    json encoded = AgentSimulator::make(simulator("U", "iPhone 16", c.state), c.status, {"Shop", "Shop"});
    json expected = c.expected;
    expected.update(json{{"udid", "U"}, {"name", "iPhone 16"}, {"runtime", "iOS 18.2"},
                         {"state", agentStateText(c.state)}, {"projects", {"Shop", "Shop"}}});
    EXPECT_EQ(encoded, expected);
  }
  EXPECT_EQ(agentStateText(Simulator::State::shuttingDown), "shutting-down");
  EXPECT_EQ(formatMemoryByteCount(3LL << 30), "3 GB");
}

}  // namespace
}  // namespace corvale
