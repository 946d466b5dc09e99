// The build road through the stand-in toolchain: real processes, a real store, real files.
#include "features/ProjectFeature.h"
#include "runtime/Store.h"
#include "StandInHarness.h"
#include "support/FakeXcode.h"
#include "support/FixtureFile.h"
#include "support/IssueParser.h"
#include "support/LogStore.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>

namespace corvale {
namespace {

using namespace std::chrono_literals;
using PF = ProjectFeature;

struct Harness : testing::StandInHarness {
  Project sampleProject() const {
    Project project;
    project.id = UUID::random();
    project.name = "SyncUps";
    project.path = (FakeXcode::fixtureProject("SyncUps") / "SyncUps.xcodeproj").string();
    project.scheme = "SyncUps";
    project.configuration = "Debug";
    return project;
  }

  // Every xcodebuild this tool root started has ended.
  bool noBuildRunning() const {
    for (const auto& process : fake.world().value("processes", nlohmann::json::array()))
      if (::kill(process.value("pid", 0), 0) == 0) return false;
    return true;
  }
};

TEST(ProjectFeatureBuildIntegration, BuildsTheSampleProjectIntoTheLogWithItsIssues) {
  Harness h;
  Project project = h.sampleProject();
  Store<ProjectFeature> store(PF::State::make(project, *h.deps.shared, h.deps.paths), ProjectFeature(h.deps), h.queue);
  store.send(PF::BuildTapped{});
  ASSERT_TRUE(h.pumpUntil([&] { return !isBusy(store.state().phase) && store.runningEffectCount() == 0; }));
  EXPECT_EQ(store.state().phase, BuildPhase::succeeded);
  EXPECT_EQ(store.state().statusMessage, "Build succeeded.");

  std::string scenarioLog = testing::fixtureFile("projects/SyncUps/logs/clean-build.log");
  EXPECT_EQ(LogStore::tail(h.deps.paths, project.id), scenarioLog);
  // The listed issues are the log's diagnostics, once each, in order.
  std::vector<std::string> expected, listed;
  std::istringstream lines(scenarioLog);
  for (std::string line; std::getline(lines, line);)
    if (auto issue = IssueParser::parse(line); issue && std::find(expected.begin(), expected.end(), issue->message) == expected.end())
      expected.push_back(issue->message);
  for (const auto& issue : store.state().issues) listed.push_back(issue.message);
  EXPECT_EQ(listed, expected);

  auto builds = h.fake.calls("xcrun", {"xcodebuild"});
  ASSERT_FALSE(builds.empty());
  EXPECT_NE(std::find(builds.back().args.begin(), builds.back().args.end(), "build"), builds.back().args.end());
}

TEST(ProjectFeatureBuildIntegration, StopDuringALongBuildLeavesNoXcodebuildRunning) {
  Harness h;
  h.fake.setScenario("long");
  Project project = h.sampleProject();
  Store<ProjectFeature> store(PF::State::make(project, *h.deps.shared, h.deps.paths), ProjectFeature(h.deps), h.queue);
  store.send(PF::BuildTapped{});
  ASSERT_TRUE(h.pumpUntil([&] { return LogStore::tail(h.deps.paths, project.id).size() > 200; }));
  EXPECT_FALSE(h.noBuildRunning());
  store.send(PF::StopTapped{});
  EXPECT_EQ(store.state().phase, BuildPhase::cancelled);
  EXPECT_EQ(store.state().statusMessage, "Stopped.");
  ASSERT_TRUE(h.pumpUntil([&] { return store.runningEffectCount() == 0; }));
  EXPECT_TRUE(h.pumpUntil([&] { return h.noBuildRunning(); }, 10s));
  EXPECT_EQ(store.state().phase, BuildPhase::cancelled);  // nothing from the stopped tool changed it
}

}  // namespace
}  // namespace corvale
