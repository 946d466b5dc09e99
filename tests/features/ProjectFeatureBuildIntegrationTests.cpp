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

// A Mac Catalyst app with the Mac picked: xcodebuild lists its Mac destinations only with their variant, so the
// archive is made for the platform the app's own settings name.
TEST(ProjectFeatureBuildIntegration, ArchivesAMacCatalystAppForTheMac) {
  Harness h;
  h.fake.setScenario("catalyst");
  Project project = h.sampleProject();
  project.destinationUDID = Project::macDestinationID;
  Store<ProjectFeature> store(PF::State::make(project, *h.deps.shared, h.deps.paths), ProjectFeature(h.deps), h.queue);
  store.send(PF::ArchiveTapped{});
  ASSERT_TRUE(h.pumpUntil([&] { return !isBusy(store.state().phase) && store.runningEffectCount() == 0; }));
  ASSERT_EQ(store.state().statusMessage, "Archived. Opening in Organizer\u2026") << LogStore::tail(h.deps.paths, project.id);

  const auto archives = h.fake.calls("xcrun", {"xcodebuild", "archive"});
  ASSERT_EQ(archives.size(), 1u);
  const auto& args = archives[0].args;
  const auto destination = std::find(args.begin(), args.end(), "-destination");
  ASSERT_NE(destination, args.end());
  EXPECT_EQ(*(destination + 1), "generic/platform=macOS,variant=Mac Catalyst");
  const auto info = std::filesystem::path(*store.state().archivePath) / "Products/Applications/SyncUps.app/Contents/Info.plist";
  EXPECT_EQ(h.fake.run("PlistBuddy", {"-c", "Print :DTPlatformName", info.string()}).output, "macosx\n");
  EXPECT_EQ(h.fake.world().at("opened").back().at("documents"), nlohmann::json::array({*store.state().archivePath}));
}

// An app whose saved destination is no longer there (an unplugged device): xcodebuild refuses to read the settings
// for it, so they are read without one, where xcodebuild answers for the first destination it lists. A Mac-only app
// is archived for the Mac, not refused as an iOS one; an app that runs on iOS and the Mac, for which xcodebuild
// answers the Mac, is archived for iOS, where the user was building it.
TEST(ProjectFeatureBuildIntegration, ArchivesAnAppWhoseSavedDestinationIsGone) {
  struct Case {
    std::string scenario;
    std::string destination;
    std::string infoPlist;
    std::string platform;
  };
  const std::vector<Case> cases = {
      {"macOnly", "generic/platform=macOS", "SyncUps.app/Contents/Info.plist", "macosx\n"},
      {"multiplatform", "generic/platform=iOS", "SyncUps.app/Info.plist", "iphoneos\n"},
  };
  auto destinationOf = [](const std::vector<std::string>& args) -> std::optional<std::string> {
    const auto flag = std::find(args.begin(), args.end(), "-destination");
    if (flag == args.end() || flag + 1 == args.end()) return std::nullopt;
    return *(flag + 1);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    Harness h;
    h.fake.setScenario(c.scenario);
    Project project = h.sampleProject();
    project.destinationUDID = "00008110-000A1C2E3F4B5C6D";
    Store<ProjectFeature> store(PF::State::make(project, *h.deps.shared, h.deps.paths), ProjectFeature(h.deps), h.queue);
    store.send(PF::ArchiveTapped{});
    ASSERT_TRUE(h.pumpUntil([&] { return !isBusy(store.state().phase) && store.runningEffectCount() == 0; }));
    ASSERT_EQ(store.state().statusMessage, "Archived. Opening in Organizer\u2026") << LogStore::tail(h.deps.paths, project.id);

    const auto reads = h.fake.calls("xcrun", {"xcodebuild", "-showBuildSettings"});
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(destinationOf(reads[0].args), "id=00008110-000A1C2E3F4B5C6D");
    EXPECT_EQ(destinationOf(reads[1].args), std::nullopt);
    const auto archives = h.fake.calls("xcrun", {"xcodebuild", "archive"});
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(destinationOf(archives[0].args), c.destination);
    const auto info = std::filesystem::path(*store.state().archivePath) / "Products/Applications" / c.infoPlist;
    EXPECT_EQ(h.fake.run("PlistBuddy", {"-c", "Print :DTPlatformName", info.string()}).output, c.platform);
  }
}

// Reading the app's platform is part of the archive: Stop ends it, and no archive starts after.
TEST(ProjectFeatureBuildIntegration, StopWhileTheArchiveReadsThePlatformStartsNoArchive) {
  Harness h;
  h.fake.hang("xcrun", {"xcodebuild", "-showBuildSettings"});
  Project project = h.sampleProject();
  Store<ProjectFeature> store(PF::State::make(project, *h.deps.shared, h.deps.paths), ProjectFeature(h.deps), h.queue);
  store.send(PF::ArchiveTapped{});
  ASSERT_TRUE(h.pumpUntil([&] { return !h.fake.world().value("processes", nlohmann::json::array()).empty(); }));
  store.send(PF::StopTapped{});
  ASSERT_TRUE(h.pumpUntil([&] { return store.runningEffectCount() == 0; }));
  EXPECT_TRUE(h.pumpUntil([&] { return h.noBuildRunning(); }, 10s));
  EXPECT_EQ(store.state().phase, BuildPhase::cancelled);
  EXPECT_TRUE(h.fake.calls("xcrun", {"xcodebuild", "archive"}).empty());
}

}  // namespace
}  // namespace corvale
