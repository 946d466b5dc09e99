// Metadata, destination, the reset ladder and versions through the stand-in toolchain: real processes, a real
// store, real files.
#include "ProjectRootDouble.h"

#include "runtime/Store.h"
#include "StandInHarness.h"
#include "support/FakeXcode.h"
#include "support/StoragePaths.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using namespace std::chrono_literals;
using PF = ProjectFeature;

using Harness = testing::StandInHarness;

TEST(ProjectFeatureMaintenanceIntegration, AppearCleanEditTheVersionsEraseAndBoot) {
  Harness h;
  // A booted simulator that is not the first of the stand-in's world.
  auto booted = h.fake.simulators().at(2);
  ASSERT_TRUE(bootSimulator(h.fake.toolPaths(), booted.udid).hasValue());

  Project project;
  project.id = UUID::random();
  project.name = "SyncUps";
  project.path = (h.fake.copyProject("SyncUps") / "SyncUps.xcodeproj").string();
  project.configuration = "Debug";
  std::filesystem::create_directories(StoragePaths{h.deps.paths}.folder());
  Store<testing::ProjectRootDouble> store(PF::State::make(project, *h.deps.shared, h.deps.paths),
                                         testing::ProjectRootDouble{ProjectFeature(h.deps)}, h.queue);
  const auto& state = store.state();
  auto idle = [&] { return store.runningEffectCount() == 0; };

  store.send(PF::OnAppear{});
  ASSERT_TRUE(h.pumpUntil(idle));
  EXPECT_FALSE(state.isLoadingMetadata);
  EXPECT_EQ(state.statusMessage, std::nullopt);
  EXPECT_EQ(state.availableSchemes, std::vector<std::string>{"SyncUps"});
  EXPECT_EQ(state.availableConfigurations, (std::vector<std::string>{"Debug", "Release"}));
  EXPECT_GT(state.availableSimulators.size(), 1u);
  EXPECT_EQ(state.project.scheme, "SyncUps");
  EXPECT_EQ(state.project.destinationUDID, booted.udid);
  // The root saved what the feature filled in.
  auto saved = nlohmann::json::parse(testing::readAll(StoragePaths{h.deps.paths}.projectsFile()), nullptr, false);
  EXPECT_EQ(saved, nlohmann::json::array({state.project}));

  store.send(PF::ResetTapped{ResetKind::clean});
  EXPECT_EQ(state.statusMessage, "Running Clean Build Folder\u2026");
  ASSERT_TRUE(h.pumpUntil(idle));
  EXPECT_EQ(state.statusMessage, "Cleaned build folder.");
  EXPECT_EQ(h.fake.calls("xcrun", {"xcodebuild", "clean"}).size(), 1u);

  store.send(PF::EditVersionTapped{});
  ASSERT_TRUE(h.pumpUntil(idle));
  EXPECT_EQ(state.marketingVersion, "1.0");
  EXPECT_EQ(state.buildNumber, "1");
  store.send(PF::MarketingVersionChanged{"1.4"});
  store.send(PF::BuildNumberChanged{"27"});
  store.send(PF::SaveVersionTapped{});
  ASSERT_TRUE(h.pumpUntil(idle));
  EXPECT_FALSE(state.isEditingVersion);
  EXPECT_EQ(state.statusMessage, "Version set to 1.4 (27).");

  // Read back from the rewritten project file.
  store.send(PF::MarketingVersionChanged{""});
  store.send(PF::EditVersionTapped{});
  ASSERT_TRUE(h.pumpUntil(idle));
  EXPECT_EQ(state.marketingVersion, "1.4");
  EXPECT_EQ(state.buildNumber, "27");
  std::string file = testing::readAll(std::filesystem::path(project.path) / "project.pbxproj");
  EXPECT_NE(file.find("MARKETING_VERSION = 1.4;"), std::string::npos);
  EXPECT_EQ(file.find("MARKETING_VERSION = 1.0;"), std::string::npos);

  // Erasing leaves the destination shut down; booting brings it back.
  store.send(PF::EraseSimulatorTapped{});
  ASSERT_TRUE(h.pumpUntil(idle));
  EXPECT_EQ(state.statusMessage, "Erased simulator content & settings.");
  ASSERT_TRUE(state.selectedSimulator());
  EXPECT_EQ(state.selectedSimulator()->state, Simulator::State::shutdown);
  store.send(PF::BootSimulatorTapped{});
  ASSERT_TRUE(h.pumpUntil(idle));
  ASSERT_TRUE(state.selectedSimulator());
  EXPECT_EQ(state.selectedSimulator()->state, Simulator::State::booted);
  EXPECT_EQ(h.fake.calls("xcrun", {"simctl", "erase", booted.udid}).size(), 1u);
}

}  // namespace
}  // namespace corvale
