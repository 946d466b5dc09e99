// Projects side by side through the stand-in toolchain: a real root store, real builds, real log files.
#include "clients/SimulatorClient.h"
#include "features/AppFeature.h"
#include "runtime/Store.h"
#include "StandInHarness.h"
#include "support/LogStore.h"
#include "support/StoragePaths.h"
#include "support/ToolNoise.h"

#include <csignal>
#include <fstream>
#include <set>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using namespace std::chrono_literals;
using AF = AppFeature;
using PF = ProjectFeature;

struct Harness : testing::StandInHarness {
  Harness() {
    deps.uuid = [] { return UUID::random(); };
    std::filesystem::create_directories(StoragePaths{deps.paths}.folder());
  }

  // A live xcodebuild of this tool root whose command line names `projectPath`.
  bool isBuilding(const std::string& projectPath) const {
    for (const auto& process : fake.world().value("processes", nlohmann::json::array()))
      if (process.value("commandLine", "").find(projectPath) != std::string::npos && ::kill(process.value("pid", 0), 0) == 0)
        return true;
    return false;
  }
};

// A copy of the sample project under `name` whose builds replay its log `repeat` times, 20 ms a line.
std::filesystem::path slowProject(Harness& h, const std::string& name, int repeat) {
  auto folder = h.fake.copyProject("SyncUps");
  auto target = folder.parent_path() / name;
  std::filesystem::rename(folder, target);
  auto config = nlohmann::json::parse(std::ifstream(target / "fake-xcode.json"));
  config["scenario"] = "slow";
  config["scenarios"]["slow"] = {{"build", {{"log", "logs/clean-build.log"}, {"lineDelayMs", 20}, {"repeat", repeat}}}};
  std::ofstream(target / "fake-xcode.json") << config.dump(2);
  return target / "SyncUps.xcodeproj";
}

TEST(AppFeatureIntegration, TwoProjectsBuildSideBySideAndRemovingOneEndsOnlyItsBuild) {
  Harness h;
  auto keptPath = slowProject(h, "Kept", 4);
  auto removedPath = slowProject(h, "Removed", 100);

  Store<AF> store(AF::State::make(*h.deps.shared, h.deps.paths), AppFeature(h.deps), h.queue);
  store.send(AF::ProjectsPicked{{keptPath, removedPath}});
  ASSERT_EQ(store.state().projects.size(), 2u);
  UUID kept = store.state().projects[0].project.id, removed = store.state().projects[1].project.id;
  for (const auto& id : {kept, removed}) {
    store.send(AF::ProjectsAction{id, PF::SchemeSelected{"SyncUps"}});
    store.send(AF::ProjectsAction{id, PF::BuildTapped{}});
    EXPECT_EQ(store.state().projects.find(id)->phase, BuildPhase::building);
  }
  // Both have streamed a pass of their log, each into its own file and issue list.
  ASSERT_TRUE(h.pumpUntil([&] {
    return !store.state().projects.find(kept)->issues.empty() && !store.state().projects.find(removed)->issues.empty();
  }));
  EXPECT_TRUE(h.isBuilding(keptPath.string()));
  EXPECT_TRUE(h.isBuilding(removedPath.string()));
  EXPECT_NE(LogStore::tail(h.deps.paths, kept), "");
  EXPECT_NE(LogStore::tail(h.deps.paths, removed), "");

  store.send(AF::RemoveProject{removed});
  EXPECT_TRUE(h.pumpUntil([&] { return !h.isBuilding(removedPath.string()); }, 30s));
  EXPECT_TRUE(h.pumpUntil([&] { return !std::filesystem::exists(LogStore::url(h.deps.paths, removed)); }, 30s));
  EXPECT_EQ(store.state().savedProjects.get().ids(), std::vector<UUID>{kept});

  // The other build runs on to its own end.
  ASSERT_TRUE(h.pumpUntil([&] { return store.runningEffectCount() == 0; }, 120s));
  const auto& survivor = *store.state().projects.find(kept);
  EXPECT_EQ(survivor.phase, BuildPhase::succeeded);
  EXPECT_EQ(survivor.issues.size(), 2u);
  EXPECT_FALSE(h.isBuilding(keptPath.string()));
  EXPECT_FALSE(std::filesystem::exists(LogStore::url(h.deps.paths, removed)));
}

// simctl's log lines around its listing (the first call after an Xcode update writes one) leave the root's
// simulators and footprints listed, and later changes still show.
TEST(AppFeatureIntegration, SimulatorsStayListedThroughSimctlsLogLines) {
  Harness h;
  const std::string first = h.fake.simulator("iPhone 16", "iOS-18-2").udid;
  const std::string second = h.fake.simulator("iPhone 17 Pro", "iOS-26-0").udid;
  ASSERT_TRUE(bootSimulator(h.deps.tools, first));
  Store<AF> store(AF::State::make(*h.deps.shared, h.deps.paths), AppFeature(h.deps), h.queue);
  auto listedBooted = [&](std::set<std::string> udids) {
    return [&store, udids] {
      std::set<std::string> booted, measured;
      for (const auto& simulator : store.state().simulators)
        if (simulator.state == Simulator::State::booted) booted.insert(simulator.id);
      for (const auto& [udid, status] : store.state().slimStatus.get())
        if (status.footprint) measured.insert(udid);
      return store.state().simulators.size() == 7 && booted == udids && measured == udids;
    };
  };
  store.send(AF::OnAppear{});
  ASSERT_TRUE(h.pumpUntil(listedBooted({first})));

  h.fake.logAround("xcrun", {"simctl", "list"}, {testing::simctlRelocatedLine, "[MT] {stale service}"},
                   {testing::simctlRelocatedLine});
  ASSERT_TRUE(bootSimulator(h.deps.tools, second));
  store.send(AF::OnAppear{});  // a new monitor polls at once
  EXPECT_TRUE(h.pumpUntil(listedBooted({first, second})));
  EXPECT_EQ(store.state().simulators.size(), 7u);
}

}  // namespace
}  // namespace corvale
