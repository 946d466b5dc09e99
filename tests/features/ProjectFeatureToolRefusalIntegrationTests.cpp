// What a user meets when the tools refuse: a destination that went away, a simulator in the middle of shutting
// down. Real processes through the stand-in toolchain, a real store, real files.
#include "ProjectRootDouble.h"

#include "runtime/Store.h"
#include "StandInHarness.h"
#include "support/FakeXcode.h"
#include "support/LogStore.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using PF = ProjectFeature;
using ::testing::HasSubstr;
using ::testing::Not;

struct Harness : testing::StandInHarness {
  Project sampleProject() const {
    Project project;
    project.id = UUID::random();
    project.name = "SyncUps";
    project.path = (FakeXcode::fixtureProject("SyncUps") / "SyncUps.xcodeproj").string();
    project.configuration = "Debug";
    return project;
  }
};

using TestedStore = Store<testing::ProjectRootDouble>;

std::unique_ptr<TestedStore> storeFor(Harness& h, const Project& project) {
  return std::make_unique<TestedStore>(PF::State::make(project, *h.deps.shared, h.deps.paths),
                                       testing::ProjectRootDouble{ProjectFeature(h.deps)}, h.queue);
}

bool settle(Harness& h, TestedStore& store) {
  return h.pumpUntil([&] { return !isBusy(store.state().phase) && store.runningEffectCount() == 0; });
}

// The project's list was loaded while the destination existed; then it went away (a simulator deleted in a
// terminal) or never was one for this project (this Mac or an Apple TV for an iOS-only project). xcodebuild
// refuses, and the user sees why.
TEST(ProjectFeatureToolRefusalIntegration, ADestinationXcodebuildCannotFindFailsTheBuildWithItsMessage) {
  enum class To { deletedSimulator, mac, appleTV };
  struct Case {
    const char* name;
    bool run;
    To to;
  };
  for (const Case c : {Case{"Build to a deleted simulator", false, To::deletedSimulator},
                       Case{"Build & Run to a deleted simulator", true, To::deletedSimulator},
                       Case{"Build & Run to this Mac", true, To::mac}, Case{"Build & Run to an Apple TV", true, To::appleTV}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto store = storeFor(h, h.sampleProject());
    const auto& state = store->state();
    store->send(PF::OnAppear{});
    ASSERT_TRUE(settle(h, *store));
    ASSERT_TRUE(state.project.destinationUDID.has_value());
    std::string udid = *state.project.destinationUDID;
    std::string specifier = "{ id:" + udid + " }";
    if (c.to == To::mac) {
      store->send(PF::SimulatorSelected{Project::macDestinationID});
      specifier = "{ platform:macOS }";
    } else if (c.to == To::appleTV) {
      auto tv = std::find_if(state.availableDevices.begin(), state.availableDevices.end(),
                             [](const Device& d) { return d.name.ends_with("Apple TV"); });
      ASSERT_NE(tv, state.availableDevices.end());  // xctrace lists it among the devices
      store->send(PF::SimulatorSelected{tv->id});
      specifier = "{ id:" + tv->id + " }";
    } else {
      ASSERT_EQ(h.fake.run("xcrun", {"simctl", "delete", udid}).exitStatus, 0);
      ASSERT_TRUE(state.availableSimulators.contains(udid));  // the list still names it
    }

    store->send(c.run ? PF::Action{PF::BuildAndRunTapped{}} : PF::Action{PF::BuildTapped{}});
    ASSERT_TRUE(settle(h, *store));
    EXPECT_EQ(state.phase, BuildPhase::failed);
    const std::string log = LogStore::tail(h.deps.paths, state.project.id);
    EXPECT_THAT(log, HasSubstr("xcodebuild: error: Unable to find a destination matching the provided destination "
                               "specifier:\n\t\t" + specifier + "\n"));
    EXPECT_THAT(log, HasSubstr("Available destinations for the \"SyncUps\" scheme:"));
    EXPECT_EQ(state.statusMessage, "Build failed \u2014 1 error(s).");
    ASSERT_EQ(state.issues.size(), 1u);
    EXPECT_THAT(state.issues.begin()->message, HasSubstr("Unable to find a destination matching"));
    // Nothing was installed or launched anywhere.
    EXPECT_TRUE(h.fake.calls("xcrun", {"simctl", "install"}).empty());
    EXPECT_TRUE(h.fake.calls("xcrun", {"simctl", "launch"}).empty());
    if (c.to != To::deletedSimulator) continue;

    // Once fresh lists don't name it, the gone simulator is refused before xcodebuild is asked again.
    store->send(PF::RefreshMetadataTapped{});
    ASSERT_TRUE(settle(h, *store));
    EXPECT_FALSE(state.availableSimulators.contains(udid));
    const auto builds = h.fake.calls("xcrun", {"xcodebuild", "build"}).size();
    const auto listings = h.fake.calls("xcrun", {"simctl", "list"}).size();
    store->send(PF::BuildTapped{});
    ASSERT_TRUE(settle(h, *store));
    EXPECT_EQ(state.statusMessage, "That destination is no longer available \u2014 pick one.");
    EXPECT_EQ(state.project.destinationUDID, std::nullopt);
    EXPECT_EQ(h.fake.calls("xcrun", {"xcodebuild", "build"}).size(), builds);
    EXPECT_EQ(h.fake.calls("xcrun", {"simctl", "list"}).size(), listings + 1) << "listed again before the refusal";
  }
}

// With the Command Line Tools selected, xcrun finds no xctrace (exit 72). That says nothing of the saved phone: it
// is kept, and the build goes to it, where xcodebuild is the judge.
TEST(ProjectFeatureToolRefusalIntegration, ADeviceListingXcrunCannotRunKeepsTheSavedPhone) {
  Harness h;
  std::string phone;
  const nlohmann::json world = h.fake.world();
  for (const auto& device : world.at("physicalDevices"))
    if (device.at("connected") == true && device.value("platform", "iOS") == "iOS") phone = device.at("identifier");
  ASSERT_FALSE(phone.empty());
  Project project = h.sampleProject();
  project.destinationUDID = phone;
  h.fake.fail("xcrun", {"xctrace"}, {"xcrun: error: unable to find utility \"xctrace\", not a developer tool or in PATH"}, 72);
  auto store = storeFor(h, project);
  const auto& state = store->state();
  store->send(PF::OnAppear{});
  ASSERT_TRUE(settle(h, *store));
  store->send(PF::BuildTapped{});
  ASSERT_TRUE(settle(h, *store));
  EXPECT_EQ(state.project.destinationUDID, phone);
  EXPECT_NE(state.statusMessage, "That destination is no longer available \u2014 pick one.");
  const auto builds = h.fake.calls("xcrun", {"xcodebuild", "build"});
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_THAT(builds[0].args, ::testing::Contains("id=" + phone));
}

// simctl installs the app and then will not launch it: the run fails with simctl's words, never "App exited.".
TEST(ProjectFeatureToolRefusalIntegration, ALaunchSimctlRefusesFailsTheRunWithItsMessage) {
  Harness h;
  auto store = storeFor(h, h.sampleProject());
  const auto& state = store->state();
  store->send(PF::OnAppear{});
  ASSERT_TRUE(settle(h, *store));
  h.fake.fail("xcrun", {"simctl", "launch"},
              {"An error was encountered processing the command (domain=FBSOpenApplicationServiceErrorDomain, code=1):",
               "The request to open \"co.pointfree.SyncUps\" failed.",
               "Underlying error (domain=FBSOpenApplicationErrorDomain, code=1):",
               "\tThe operation couldn\u2019t be completed. (FBSOpenApplicationErrorDomain error 1.)"},
              1);

  store->send(PF::BuildAndRunTapped{});
  ASSERT_TRUE(settle(h, *store));
  EXPECT_EQ(state.phase, BuildPhase::failed);
  EXPECT_EQ(state.statusMessage,
            "simctl failed:\nAn error was encountered processing the command "
            "(domain=FBSOpenApplicationServiceErrorDomain, code=1):\nThe request to open \"co.pointfree.SyncUps\" "
            "failed.\nUnderlying error (domain=FBSOpenApplicationErrorDomain, code=1):\n\tThe operation couldn\u2019t "
            "be completed. (FBSOpenApplicationErrorDomain error 1.)");
  EXPECT_EQ(state.runningBundleID, std::nullopt);
  EXPECT_THAT(LogStore::tail(h.deps.paths, state.project.id),
              HasSubstr("\nThe request to open \"co.pointfree.SyncUps\" failed.\n"));
  EXPECT_EQ(h.fake.calls("xcrun", {"simctl", "launch", "--console"}).size(), 1u);
}

// The user shut the simulator down (from a terminal, from Simulator's menu) and asks for a memory reduction
// before it finished: simctl refuses to boot it, the user reads why, and once it is down the reduction works.
TEST(ProjectFeatureToolRefusalIntegration, AMemoryReductionWhileTheSimulatorShutsDownFailsWithSimctlsRefusal) {
  Harness h;
  const auto simulator = h.fake.simulator("iPhone 16 Pro");
  ASSERT_EQ(h.fake.run("xcrun", {"simctl", "boot", simulator.udid}).exitStatus, 0);
  Project project = h.sampleProject();
  project.destinationUDID = simulator.udid;
  auto store = storeFor(h, project);
  const auto& state = store->state();
  store->send(PF::OnAppear{});
  ASSERT_TRUE(settle(h, *store));
  ASSERT_EQ(state.selectedSimulator()->state, Simulator::State::booted);

  // The shutdown has ended the simulator's processes; the next listing still shows it on its way down.
  h.fake.linger("xcrun", {"simctl", "shutdown", simulator.udid}, "Shutting Down", 1);
  ASSERT_EQ(h.fake.run("xcrun", {"simctl", "shutdown", simulator.udid}).exitStatus, 0);
  h.fake.clearFaults();
  store->send(PF::SlimSimulatorTapped{});
  EXPECT_TRUE(state.isSlimming);
  ASSERT_TRUE(h.pumpUntil([&] { return !state.isSlimming && store->runningEffectCount() == 0; }));
  ASSERT_TRUE(state.statusMessage.has_value());
  EXPECT_TRUE(state.statusMessage->starts_with("Memory reduction failed: simctl failed:\n")) << *state.statusMessage;
  EXPECT_TRUE(state.statusMessage->ends_with("\nUnable to boot device in current state: Shutting Down")) << *state.statusMessage;
  EXPECT_EQ(state.selectedSimulator()->state, Simulator::State::shuttingDown);  // the listing after the failure
  EXPECT_TRUE(h.fake.calls("xcrun", {"simctl", "spawn", simulator.udid, "/bin/sh"}).empty());  // nothing was switched

  store->send(PF::SlimSimulatorTapped{});
  // A whole reduction (boot, batches, reboot) on a loaded machine: a generous bound, not a time limit.
  ASSERT_TRUE(h.pumpUntil([&] { return !state.isSlimming && store->runningEffectCount() == 0; }, std::chrono::seconds(100)));
  EXPECT_TRUE(state.statusMessage->starts_with("Reduced memory on iPhone 16 Pro: ")) << *state.statusMessage;
  EXPECT_EQ(state.selectedSimulator()->state, Simulator::State::booted);
}

}  // namespace
}  // namespace corvale
