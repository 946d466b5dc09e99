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

// Xcode 26 shows simulators in Simulator.app, Xcode 27 in Device Hub; either way the window comes up on the
// project's simulator, not on whichever one it showed last.
TEST(ProjectFeatureRunIntegration, BuildAndRunBootAndOpenSimulatorShowTheProjectsSimulatorInTheXcodeInUse) {
  for (int layout : {26, 27}) {
    SCOPED_TRACE("Xcode " + std::to_string(layout));
    Harness h;
    const std::filesystem::path xcode = h.fake.useXcode(layout);
    const std::filesystem::path window = layout == 26 ? xcode / "Contents/Developer/Applications/Simulator.app"
                                                      : xcode / "Contents/Applications/DeviceHub.app";
    const std::string udid = h.fake.simulators().at(2).udid;

    Project project;
    project.id = UUID::random();
    project.name = "SyncUps";
    project.path = h.sampleProject().string();
    project.scheme = "SyncUps";
    project.destinationUDID = udid;
    project.attachOnRun = false;
    auto state = PF::State::make(project, *h.deps.shared, h.deps.paths);
    auto listed = h.deps.simulatorClient.list({});
    ASSERT_TRUE(listed.hasValue()) << listed.error().description();
    for (const auto& simulator : *listed) state.availableSimulators.append(simulator);
    Store<ProjectFeature> store(std::move(state), ProjectFeature(h.deps), h.queue);
    auto shown = [&] {
      std::vector<std::pair<std::string, std::string>> windows;
      const auto world = h.fake.world();
      for (const auto& opened : world.at("opened")) windows.emplace_back(opened.at("app"), opened.at("device"));
      return windows;
    };
    const std::pair<std::string, std::string> expected{window.string(), udid};

    store.send(PF::BuildAndRunTapped{});
    ASSERT_TRUE(h.pumpUntil([&] { return store.runningEffectCount() == 0; }));
    EXPECT_EQ(store.state().statusMessage, "Launched.");
    EXPECT_EQ(shown(), (std::vector{expected}));

    store.send(PF::OpenSimulatorAppTapped{});
    ASSERT_TRUE(h.pumpUntil([&] { return store.runningEffectCount() == 0; }));
    EXPECT_EQ(shown(), (std::vector{expected, expected}));

    store.send(PF::BootSimulatorTapped{});
    ASSERT_TRUE(h.pumpUntil([&] { return store.runningEffectCount() == 0; }));
    EXPECT_EQ(shown(), (std::vector{expected, expected, expected}));
  }
}

// open only brings forward an app that already runs from the bundle, so a second Build & Run must end the first
// build's process, and only that one: another build of the app elsewhere, under the same name, keeps running.
TEST(ProjectFeatureRunIntegration, ASecondBuildAndRunOfAMacAppRunsTheNewBuild) {
  Harness h;
  const auto projectPath = h.sampleProject();
  const auto scenarioFile = projectPath.parent_path() / "fake-xcode.json";
  nlohmann::json scenario = nlohmann::json::parse(std::ifstream(scenarioFile));
  scenario["platforms"] = {"iOS", "macOS"};
  std::ofstream(scenarioFile) << scenario.dump(2);

  Project project;
  project.id = UUID::random();
  project.name = "SyncUps";
  project.path = projectPath.string();
  project.scheme = "SyncUps";
  project.destinationUDID = Project::macDestinationID;
  Store<ProjectFeature> store(PF::State::make(project, *h.deps.shared, h.deps.paths), ProjectFeature(h.deps), h.queue);
  auto buildAndRun = [&] {
    store.send(PF::BuildAndRunTapped{});
    EXPECT_TRUE(h.pumpUntil([&] { return store.runningEffectCount() == 0; }));
    EXPECT_EQ(store.state().statusMessage, "Launched.");
  };

  buildAndRun();
  auto opened = h.fake.world().at("opened");
  ASSERT_EQ(opened.size(), 1u);
  const std::filesystem::path app = opened[0].at("app").get<std::string>();
  const int first = opened[0].at("pid");
  const std::string executable = (app / "Contents/MacOS/SyncUps").string();
  EXPECT_EQ(h.fake.pids("^" + executable + "$"), std::vector<int>{first});
  const auto elsewhere = h.fake.home() / "Elsewhere/SyncUps.app";
  std::filesystem::create_directories(elsewhere.parent_path());
  std::filesystem::copy(app, elsewhere, std::filesystem::copy_options::recursive);
  ASSERT_EQ(h.fake.run("open", {elsewhere.string()}).exitStatus, 0);
  const int other = h.fake.world().at("opened").back().at("pid");

  buildAndRun();
  opened = h.fake.world().at("opened");
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2].at("app"), app.string());
  EXPECT_FALSE(opened[2].at("activated")) << "the first build was brought forward";
  const int second = opened[2].at("pid");
  EXPECT_NE(second, first);
  EXPECT_EQ(h.fake.pids("^" + executable + "$"), std::vector<int>{second});
  EXPECT_EQ(h.fake.pids("/Elsewhere/SyncUps.app/Contents/MacOS/SyncUps$"), std::vector<int>{other});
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
