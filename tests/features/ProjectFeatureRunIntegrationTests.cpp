// Build & Run through the stand-in toolchain: real processes, a real store, real files.
#include "features/ProjectFeature.h"
#include "models/SlimCategory.h"
#include "runtime/Store.h"
#include "StandInHarness.h"
#include "support/FakeXcode.h"
#include "support/LogStore.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using namespace std::chrono_literals;
using PF = ProjectFeature;

const std::string bundleID = "co.pointfree.SyncUps";
// The app's logged line among its prints, as the unified log mirrors it to the app's standard error.
const char* const loggedAmongPrints =
    "\nLoaded 3 meetings\n[-0-9]+ [:.0-9]+\\+0000 SyncUps\\[[0-9]+:[0-9]+\\] Synced with iCloud\nShowing meetings\n";

struct Harness : testing::StandInHarness {
  // The sample project, whose app prints a few lines and logs one once launched, then runs until it is stopped.
  std::filesystem::path sampleProject() const {
    auto folder = fake.copyProject("SyncUps");
    nlohmann::json scenario = nlohmann::json::parse(std::ifstream(folder / "fake-xcode.json"));
    for (auto& target : scenario["targets"])
      if (target["type"] == "app")
        target["app"] = {{"lines",
                          {"SyncUps ready", "Loaded 3 meetings", nlohmann::json::object({{"logged", "Synced with iCloud"}}),
                           "Showing meetings"}},
                         {"runsUntilStopped", true}};
    std::ofstream(folder / "fake-xcode.json") << scenario.dump(2);
    return folder / "SyncUps.xcodeproj";
  }

  bool appRunning(const std::string& udid) const { return appRunningOn(udid, "devices"); }

  // Whether the app runs on the stand-in's simulator or connected device with this id.
  bool appRunningOn(const std::string& id, const char* where) const {
    for (const auto& device : fake.world().value(where, nlohmann::json::array())) {
      if (device.value(std::string(where) == "devices" ? "udid" : "identifier", "") != id) continue;
      for (const auto& app : device.value("apps", nlohmann::json::array()))
        if (app.value("bundleIdentifier", "") == bundleID && app.value("running", false)) return true;
    }
    return false;
  }

  Project project(const std::string& destination) const {
    Project project;
    project.id = UUID::random();
    project.name = "SyncUps";
    project.path = sampleProject().string();
    project.scheme = "SyncUps";
    project.configuration = "Debug";
    project.destinationUDID = destination;
    return project;
  }

  std::set<std::string> switchedOff(const std::string& udid) const {
    auto run = fake.run("xcrun", {"simctl", "spawn", udid, "launchctl", "print-disabled", "system"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    std::set<std::string> labels;
    for (const auto& label : parseDisabledServices(run.output))
      if (SlimCategory::allLabels().contains(label)) labels.insert(label);
    return labels;
  }
};

TEST(ProjectFeatureRunIntegration, BuildAndRunOnAReducedSimulatorShowsTheConsoleAndStopEndsTheApp) {
  Harness h;
  const std::string udid = h.fake.simulators().front().udid;
  ASSERT_EQ(h.fake.run("xcrun", {"simctl", "boot", udid}).exitStatus, 0);

  Project project = h.project(udid);
  auto state = PF::State::make(project, *h.deps.shared, h.deps.paths);
  state.slimSettings.set(SlimSettings{true, {"store"}});
  auto listed = h.deps.simulatorClient.list({});
  ASSERT_TRUE(listed.hasValue()) << listed.error().description();
  for (const auto& simulator : *listed) state.availableSimulators.append(simulator);

  Store<ProjectFeature> store(std::move(state), ProjectFeature(h.deps), h.queue);
  store.send(PF::BuildAndRunTapped{});
  ASSERT_TRUE(h.pumpUntil([&] {
    return store.state().phase == BuildPhase::running &&
           LogStore::tail(h.deps.paths, project.id).find("Showing meetings") != std::string::npos;
  })) << "phase " << caseName(store.state().phase) << ", status " << store.state().statusMessage.value_or("");
  EXPECT_EQ(store.state().statusMessage, "Running \u2014 console attached.");
  EXPECT_EQ(store.state().runningBundleID, bundleID);
  std::string log = LogStore::tail(h.deps.paths, project.id);
  EXPECT_NE(log.find("** BUILD SUCCEEDED **"), std::string::npos);
  EXPECT_LT(log.find("** BUILD SUCCEEDED **"), log.find("SyncUps ready\nLoaded 3 meetings\n"));
  // What the app logs shows beside its prints, as in Xcode's console.
  EXPECT_THAT(log, ::testing::ContainsRegex(loggedAmongPrints));

  // The app's needs were recorded, and the simulator runs without everything else the settings let go.
  auto needs = std::vector<std::string>{"iCloud", "push", "speech", "widgets"};
  EXPECT_EQ(store.state().project.cachedSimulatorNeeds, needs);
  EXPECT_EQ(h.switchedOff(udid), SlimCategory::labelsToDisable({"store"}, needsFromRawValues(needs)));
  EXPECT_TRUE(h.appRunning(udid));

  store.send(PF::StopTapped{});
  EXPECT_EQ(store.state().phase, BuildPhase::cancelled);
  EXPECT_FALSE(store.state().runningBundleID);
  ASSERT_TRUE(h.pumpUntil([&] { return store.runningEffectCount() == 0 && !h.appRunning(udid); }, 20s));
  EXPECT_EQ(store.state().phase, BuildPhase::cancelled);
  EXPECT_EQ(h.fake.calls("xcrun", {"simctl", "terminate", udid, bundleID}).size(), 1u);
}

// devicectl holds its launch line in its buffer when it writes into a pipe; the run still shows that the app runs
// while it runs, with its console in the log.
TEST(ProjectFeatureRunIntegration, BuildAndRunOnTheConnectedIPhoneShowsTheConsoleWhileTheAppRuns) {
  Harness h;
  auto devices = h.deps.deviceClient.list({});
  ASSERT_TRUE(devices.hasValue()) << devices.error().description();
  ASSERT_FALSE(devices->empty());
  const Device iPhone = devices->front();
  Project project = h.project(iPhone.id);
  auto state = PF::State::make(project, *h.deps.shared, h.deps.paths);
  for (const auto& device : *devices) state.availableDevices.append(device);

  Store<ProjectFeature> store(std::move(state), ProjectFeature(h.deps), h.queue);
  store.send(PF::BuildAndRunTapped{});
  ASSERT_TRUE(h.pumpUntil([&] {
    return store.state().phase == BuildPhase::running &&
           LogStore::tail(h.deps.paths, project.id).find("Showing meetings") != std::string::npos;
  })) << "phase " << caseName(store.state().phase) << ", status " << store.state().statusMessage.value_or("");
  EXPECT_EQ(store.state().statusMessage, "Running \u2014 console attached.");
  EXPECT_EQ(store.state().runningBundleID, bundleID);
  EXPECT_TRUE(h.appRunningOn(iPhone.id, "physicalDevices"));
  const std::string log = LogStore::tail(h.deps.paths, project.id);
  EXPECT_NE(log.find("Launched application with " + bundleID + " bundle identifier.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nSyncUps ready\nLoaded 3 meetings\n"), std::string::npos) << log;
  EXPECT_THAT(log, ::testing::ContainsRegex(loggedAmongPrints));

  store.send(PF::StopTapped{});
  EXPECT_TRUE(h.pumpUntil(
      [&] { return store.runningEffectCount() == 0 && h.fake.world().at("processes").empty(); }, 20s))
      << "devicectl still runs";
  EXPECT_EQ(store.state().phase, BuildPhase::cancelled);
}

}  // namespace
}  // namespace corvale
