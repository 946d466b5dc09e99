// The Xcode client against the stand-in toolchain: real processes, the calls they received, the files they wrote.
#include "clients/XcodeClient.h"
#include "support/Eventually.h"
#include "support/FakeXcode.h"
#include "support/FixtureFile.h"
#include "support/IssueParser.h"
#include "support/LogStore.h"
#include "support/MacroApproval.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

struct Streamed {
  std::vector<std::string> lines;
  std::vector<BuildIssue> issues;
  std::optional<BuildEvent> last;  // finished or failedToStart
};

// Consumes a build or archive stream as the build pipeline does: every line to the log and through the parser.
Streamed drain(EventStream<BuildEvent> stream, std::optional<LogStore::Writer> writer = std::nullopt) {
  Streamed streamed;
  while (auto event = stream.next()) {
    if (const auto* output = std::get_if<BuildEvent::Output>(&event->value)) {
      if (writer) writer->write(output->line);
      streamed.lines.push_back(output->line);
      if (auto issue = IssueParser::parse(output->line)) streamed.issues.push_back(*issue);
    } else {
      streamed.last = *event;
    }
  }
  return streamed;
}

std::vector<std::string> fileLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class XcodeClientLive : public ::testing::Test {
 protected:
  FakeXcode fake;
  XcodeClient client = XcodeClient::live(fake.toolPaths(), fake.paths());
  fs::path folder = fake.copyProject("SyncUps");

  Project syncUps() {
    Project project;
    project.id = UUID::random();
    project.name = "SyncUps";
    project.path = (folder / "SyncUps.xcodeproj").string();
    project.scheme = "SyncUps";
    project.configuration = "Debug";
    project.cachedConfigurations = Arguments{"Debug", "Release"};
    project.destinationUDID = fake.simulators().front().udid;
    return project;
  }
  std::vector<Arguments> xcodebuildCalls() {
    std::vector<Arguments> calls;
    for (const auto& call : fake.calls("xcrun", {"xcodebuild"})) calls.push_back(call.args);
    return calls;
  }
};

// The whole road of one build: macro approval, xcodebuild's arguments, every line in the log, the parsed issues.
TEST_F(XcodeClientLive, BuildsTheSampleProjectWithErrors) {
  fake.setScenario("errors");
  const Project project = syncUps();
  FakeXcode::addInnerWorkspace(project.path);  // opened in Xcode, which keeps the package pins there
  const auto logFile = LogStore::url(fake.paths(), project.id);

  auto streamed = drain(client.build(BuildRequest{project, false}), LogStore::Writer::make(logFile, true));

  EXPECT_EQ(streamed.last, BuildEvent::finished(65));
  const auto expectedLines = fileLines(folder / "logs/errors-and-warnings.log");
  EXPECT_EQ(streamed.lines, expectedLines);
  EXPECT_EQ(fileLines(logFile), expectedLines);

  ASSERT_EQ(streamed.issues.size(), 3u);
  EXPECT_EQ(streamed.issues[0].severity, IssueSeverity::warning);
  EXPECT_EQ(streamed.issues[0].location(), "Document.swift:15:19");
  EXPECT_EQ(streamed.issues[1].severity, IssueSeverity::error);
  EXPECT_EQ(streamed.issues[1].filePath, "/Users/user/View.swift");
  EXPECT_EQ(streamed.issues[1].message, "value 'destination' was defined but never used; consider replacing with boolean test");
  EXPECT_EQ(streamed.issues[2].location(), "Feature.swift:144:41");

  EXPECT_EQ(xcodebuildCalls(),
            (std::vector<Arguments>{{"xcodebuild", "build", "-workspace", project.path + "/project.xcworkspace", "-scheme",
                                     "SyncUps", "-configuration", "Debug", "-destination", "id=" + *project.destinationUDID,
                                     "-quiet", "-skipMacroValidation"}}));

  // The workspace pins swift-case-paths, whose macro is now trusted.
  auto trust = nlohmann::json::parse(testing::readAll(MacroApproval::trustFile(fake.paths())));
  EXPECT_EQ(trust, nlohmann::json::parse(R"([{"fingerprint": "c3a42e8d1a76ff557cf565ed6d8b0aee0e6e75af",
                                              "packageIdentity": "swift-case-paths", "targetName": "CasePathsMacros"}])"));
}

TEST_F(XcodeClientLive, CleanBuildThenTheBuiltProduct) {
  Project project = syncUps();
  project.cachedConfigurations.reset();  // never listed: xcodebuild picks the scheme's configuration
  auto streamed = drain(client.build(BuildRequest{project, true}));
  ASSERT_EQ(streamed.last, BuildEvent::finished(0));
  EXPECT_EQ(streamed.lines, fileLines(folder / "logs/clean-build.log"));

  auto product = client.resolveProduct(project, {});
  ASSERT_TRUE(product) << product.error().description();
  EXPECT_TRUE(fs::is_directory(product->appPath)) << product->appPath;
  EXPECT_TRUE(product->appPath.ends_with("/SyncUps.app"));
  EXPECT_TRUE(fs::exists(fs::path(product->appPath) / "Info.plist"));
  EXPECT_EQ(product->bundleIdentifier, "co.pointfree.SyncUps");
  EXPECT_EQ(product->entitlementsPath, (folder / "SyncUps/SyncUps.entitlements").string());
  EXPECT_TRUE(fs::exists(*product->entitlementsPath));

  const std::string udid = *project.destinationUDID;
  EXPECT_EQ(xcodebuildCalls(),
            (std::vector<Arguments>{{"xcodebuild", "clean", "build", "-project", project.path, "-scheme", "SyncUps",
                                     "-destination", "id=" + udid, "-quiet", "-skipMacroValidation"},
                                    {"xcodebuild", "-showBuildSettings", "-json", "-project", project.path, "-scheme",
                                     "SyncUps", "-destination", "id=" + udid}}));
}

// Stop: the consumer stops listening and the running xcodebuild is terminated.
TEST_F(XcodeClientLive, StoppingABuildEndsXcodebuild) {
  fake.setScenario("long");
  auto stream = client.build(BuildRequest{syncUps(), false});
  ASSERT_TRUE(stream.next());  // running: it has printed its first line
  auto processes = fake.world().at("processes");
  ASSERT_EQ(processes.size(), 1u);
  const pid_t pid = processes[0].at("pid").get<pid_t>();
  stream.cancel();
  // The runner reaps the terminated tool; wait for that, bounded, instead of for the whole long log.
  EXPECT_TRUE(testing::eventually([&] { return ::kill(pid, 0) != 0; })) << "xcodebuild still runs";
}

TEST_F(XcodeClientLive, ResolveProductFailures) {
  Project project = syncUps();
  project.scheme.reset();
  EXPECT_EQ(client.resolveProduct(project, {}).error(), XcodeError::noSchemeSelected());
  EXPECT_TRUE(xcodebuildCalls().empty());

  project.scheme = "SyncUps";
  fake.answer("xcrun", {"xcodebuild", "-showBuildSettings"}, {"note: no JSON here"});
  EXPECT_EQ(client.resolveProduct(project, {}).error(), XcodeError::noBuildSettings());

  fake.clearFaults();
  fake.fail("xcrun", {"xcodebuild", "-showBuildSettings"}, {"xcodebuild: error: Unable to find a destination"}, 70);
  EXPECT_EQ(client.resolveProduct(project, {}).error().description(),
            "xcodebuild failed:\nxcodebuild: error: Unable to find a destination");
}

TEST_F(XcodeClientLive, Listing) {
  const Project project = syncUps();
  auto listing = client.listing(project, {});
  ASSERT_TRUE(listing);
  EXPECT_EQ(*listing, (ProjectListing{{"SyncUps"}, {"Debug", "Release"}}));

  fake.setScenario("noisy");  // text lines before the JSON
  EXPECT_EQ(client.listing(project, {}).value(), (ProjectListing{{"SyncUps"}, {"Debug", "Release"}}));

  fake.setScenario("");
  Project workspace = project;
  workspace.path = (fake.copyProject("Runner") / "Runner.xcworkspace").string();
  auto workspaceListing = client.listing(workspace, {});
  ASSERT_TRUE(workspaceListing) << workspaceListing.error().description();
  EXPECT_EQ(*workspaceListing, (ProjectListing{{"Runner"}, {}})) << "a workspace lists no configurations";

  Arguments failure;
  for (int i = 1; i <= 10; ++i) failure.push_back("line " + std::to_string(i));
  fake.fail("xcrun", {"xcodebuild", "-list"}, failure, 66);
  EXPECT_EQ(client.listing(project, {}).error().description(),
            "xcodebuild failed:\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\nline 9\nline 10");

  auto calls = xcodebuildCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], (Arguments{"xcodebuild", "-list", "-json", "-project", project.path}));
  EXPECT_EQ(calls[2], (Arguments{"xcodebuild", "-list", "-json", "-workspace", workspace.path}));
}

TEST_F(XcodeClientLive, Archive) {
  Project project = syncUps();
  const fs::path archive = fake.home() / "Library/Developer/Xcode/Archives/2026-01-02/SyncUps 1.xcarchive";

  // xcodebuild fails at once and writes nothing, yet the archive's folder is there: made before it started.
  fake.fail("xcrun", {"xcodebuild", "archive"}, {"error: No signing certificate"}, 65);
  auto failed = drain(client.archive(project, archive.string(), {}));
  EXPECT_EQ(failed.last, BuildEvent::finished(65));
  EXPECT_TRUE(fs::is_directory(archive.parent_path()));
  EXPECT_FALSE(fs::exists(archive));

  fake.clearFaults();
  EXPECT_EQ(drain(client.archive(project, archive.string(), {})).last, BuildEvent::finished(0));
  EXPECT_TRUE(fs::is_directory(archive / "Products/Applications/SyncUps.app"));

  // The platform comes from the app's settings for the project's destination; without a scheme there are none.
  project.scheme.reset();
  drain(client.archive(project, archive.string(), {}));
  const Arguments settings{"xcodebuild", "-showBuildSettings", "-json", "-project", project.path, "-scheme", "SyncUps",
                           "-configuration", "Debug", "-destination", "id=" + *project.destinationUDID};
  const Arguments expected{"xcodebuild", "archive", "-project", project.path, "-archivePath", archive.string(),
                           "-allowProvisioningUpdates", "-skipMacroValidation", "-quiet", "-destination",
                           "generic/platform=iOS"};
  auto withScheme = expected;
  withScheme.insert(withScheme.end(), {"-scheme", "SyncUps"});
  EXPECT_EQ(xcodebuildCalls(), (std::vector<Arguments>{settings, withScheme, settings, withScheme, expected}));
}

// A project that also runs on the Mac: told no platform, xcodebuild would archive it for the Mac.
TEST_F(XcodeClientLive, ArchivesForTheProjectsPlatform) {
  auto scenario = nlohmann::json::parse(testing::readAll(folder / "fake-xcode.json"));
  scenario["platforms"] = {"iOS", "macOS"};
  testing::writeFile(folder / "fake-xcode.json", scenario.dump());
  Project project = syncUps();
  const fs::path archives = fake.home() / "Library/Developer/Xcode/Archives/2026-01-02";
  auto platformOf = [&](const fs::path& infoPlist) {
    return fake.run("PlistBuddy", {"-c", "Print :DTPlatformName", infoPlist.string()}).output;
  };

  ASSERT_EQ(drain(client.archive(project, (archives / "Phone.xcarchive").string(), {})).last, BuildEvent::finished(0));
  EXPECT_EQ(platformOf(archives / "Phone.xcarchive/Products/Applications/SyncUps.app/Info.plist"), "iphoneos\n");

  project.destinationUDID = Project::macDestinationID;
  ASSERT_EQ(drain(client.archive(project, (archives / "Mac.xcarchive").string(), {})).last, BuildEvent::finished(0));
  EXPECT_EQ(platformOf(archives / "Mac.xcarchive/Products/Applications/SyncUps.app/Contents/Info.plist"), "macosx\n");

  // Settings that can't be read leave the choice to the destination.
  fake.fail("xcrun", {"xcodebuild", "-showBuildSettings"}, {"xcodebuild: error: Could not configure request"}, 70);
  project.destinationUDID = fake.simulators().front().udid;
  ASSERT_EQ(drain(client.archive(project, (archives / "Fallback.xcarchive").string(), {})).last, BuildEvent::finished(0));
  EXPECT_EQ(platformOf(archives / "Fallback.xcarchive/Products/Applications/SyncUps.app/Info.plist"), "iphoneos\n");
}

// xcodebuild's own lines around its JSON (framework warnings before it, a build session still waiting after it)
// leave the JSON readable.
TEST_F(XcodeClientLive, ReadsTheJsonAmongXcodebuildsOwnLines) {
  const Project project = syncUps();
  for (const char* scenario : {"noisy", "waiting"}) {
    fake.setScenario(scenario);
    auto listing = client.listing(project, {});
    ASSERT_TRUE(listing) << scenario;
    EXPECT_EQ(*listing, (ProjectListing{{"SyncUps"}, {"Debug", "Release"}})) << scenario;
    auto product = client.resolveProduct(project, {});
    ASSERT_TRUE(product) << scenario << ": " << product.error().description();
    EXPECT_EQ(product->bundleIdentifier, "co.pointfree.SyncUps") << scenario;
  }
}

// With Xcode's build data moved elsewhere, the pins resolved there still count for the macro approval.
TEST_F(XcodeClientLive, ApprovesMacrosPinnedInACustomBuildDataFolder) {
  const fs::path custom = fake.home() / "Builds";
  ASSERT_EQ(fake.run("defaults", {"write", "com.apple.dt.Xcode", "IDECustomDerivedDataLocation", custom.string()}).exitStatus, 0);
  testing::writeFile(custom / ("SyncUps-" + std::string(28, 'q')) / "SourcePackages/Package.resolved",
                     testing::fixtureFile("swiftpm/Package.resolved.v2.tca-integration-excerpt.json"));
  ASSERT_EQ(drain(client.build(BuildRequest{syncUps(), false})).last, BuildEvent::finished(0));
  EXPECT_EQ(nlohmann::json::parse(testing::readAll(MacroApproval::trustFile(fake.paths()))),
            nlohmann::json::parse(R"([{"fingerprint": "c3a42e8d1a76ff557cf565ed6d8b0aee0e6e75af",
                                       "packageIdentity": "swift-case-paths", "targetName": "CasePathsMacros"}])"));
}

TEST_F(XcodeClientLive, Toolchain) {
  auto toolchain = client.toolchain({});
  EXPECT_TRUE(toolchain.developerDirectory.has_value());
  EXPECT_TRUE(toolchain.xcodeVersion && toolchain.xcodeVersion->starts_with("Xcode ")) << toolchain.xcodeVersion.value_or("");
  EXPECT_EQ(toolchain.diagnostic, std::nullopt);
  EXPECT_GT(toolchain.simulatorRuntimeCount.value_or(0), 0);

  fake.fail("xcrun", {"xcodebuild", "-version"},
            {"xcode-select: error: tool 'xcodebuild' requires Xcode,", "but the active developer directory", "is a",
             "command line tools instance", "(really)"});
  fake.fail("xcrun", {"simctl", "list"}, {"simctl: not available"});
  toolchain = client.toolchain({});
  EXPECT_EQ(toolchain.xcodeVersion, std::nullopt);
  EXPECT_EQ(toolchain.diagnostic,
            "xcode-select: error: tool 'xcodebuild' requires Xcode, but the active developer directory is a");
  EXPECT_EQ(toolchain.simulatorRuntimeCount, std::nullopt);
}

TEST_F(XcodeClientLive, OpeningThings) {
  const Project project = syncUps();
  EXPECT_TRUE(client.openInXcode(project, {}));
  EXPECT_TRUE(client.openFile(project, "SyncUps/SyncUpsApp.swift", 12, {}));
  EXPECT_TRUE(client.openFile(project, "/abs/File.swift", std::nullopt, {}));
  EXPECT_TRUE(client.openArchive("/A/SyncUps.xcarchive", {}));
  EXPECT_TRUE(client.launchMacApp("/DD/SyncUps.app", {}));

  std::vector<std::pair<std::string, Arguments>> calls;
  for (const auto& call : fake.calls()) calls.emplace_back(call.tool, call.args);
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, Arguments>>{
                       {"xcode-select", {"-p"}},
                       {"open", {"-a", "/Applications/Xcode.app", project.path}},
                       {"xcrun", {"xed", "--line", "12", (folder / "SyncUps/SyncUpsApp.swift").string()}},
                       {"xcrun", {"xed", "/abs/File.swift"}},
                       {"open", {"/A/SyncUps.xcarchive"}},
                       {"open", {"/DD/SyncUps.app"}},
                   }));
}

// A Mac may hold Xcode-beta.app or Xcode-16.4.app beside, or instead of, Xcode.app: the project opens in the Xcode
// that xcode-select names, which `open -a Xcode` doesn't find.
TEST_F(XcodeClientLive, OpenInXcodeOpensTheProjectInTheXcodeInUse) {
  const Project project = syncUps();
  for (const char* name : {"Xcode-beta.app", "Xcode-16.4.app"}) {
    SCOPED_TRACE(name);
    const fs::path xcode = fake.useXcode(26, name);
    EXPECT_TRUE(client.openInXcode(project, {}));
    const auto world = fake.world();
    ASSERT_FALSE(world.at("opened").empty());
    EXPECT_EQ(world.at("opened").back().at("app"), xcode.string());
    EXPECT_EQ(world.at("opened").back().at("documents"), nlohmann::json::array({project.path}));
  }
  EXPECT_EQ(fake.world().at("opened").size(), 2u);

  fake.setConfig("developerDir", "/Library/Developer/CommandLineTools");
  EXPECT_TRUE(client.openInXcode(project, {}));
  EXPECT_EQ(fake.calls("open").back().args, (Arguments{"-a", "Xcode", project.path}));
}

// open only brings forward an app that already runs from the bundle, so launching ends that instance first, found by
// the full path of its executable whatever characters the path holds. A copy elsewhere under the same name keeps
// running.
TEST_F(XcodeClientLive, LaunchingAMacAppEndsOnlyTheInstanceRunningFromThatBundle) {
  const fs::path app = FakeXcode::writeMacApp(fake.home() / "Build (2)/Debug+x", "Shop [Beta]", "Shop (Beta)");
  const fs::path copy = FakeXcode::writeMacApp(fake.home() / "Build (2)/Debug+y", "Shop [Beta]", "Shop (Beta)");
  ASSERT_TRUE(client.launchMacApp(app.string(), {}));
  ASSERT_TRUE(client.launchMacApp(copy.string(), {}));
  ASSERT_TRUE(client.launchMacApp(app.string(), {}));
  const auto opened = fake.world().at("opened");
  ASSERT_EQ(opened.size(), 3u);
  for (const auto& launch : opened) EXPECT_FALSE(launch.at("activated")) << launch;
  EXPECT_NE(opened[2].at("pid"), opened[0].at("pid"));
  auto running = fake.pids("/Contents/MacOS/Shop \\(Beta\\)$");
  std::sort(running.begin(), running.end());
  std::vector<int> expected{opened[1].at("pid"), opened[2].at("pid")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(running, expected);
}

// macOS starts an app by its resolved path, so a build folder reached through a link (a custom DerivedData under
// /tmp, which is /private/tmp) runs its app under another spelling: that instance is still the one ended. A helper
// the app runs beside its executable is no instance of it and keeps running.
TEST_F(XcodeClientLive, LaunchingAMacAppThroughALinkedFolderEndsTheInstanceAndSparesItsHelper) {
  const fs::path real = fake.home() / "private/tmp/DD";
  fs::create_directories(real);
  fs::create_directory_symlink(fake.home() / "private/tmp", fake.home() / "tmp");
  const fs::path app = FakeXcode::writeMacApp(real, "Ledger", "Ledger");
  const fs::path linked = fake.home() / "tmp/DD/Ledger.app";
  const fs::path helper = app / "Contents/MacOS/LedgerHelper";
  std::ofstream(helper) << "#!/bin/sh\n";
  const int helperPid = fake.startMacProcess(helper);
  ASSERT_NE(helperPid, 0);

  ASSERT_TRUE(client.launchMacApp(linked.string(), {}));
  ASSERT_TRUE(client.launchMacApp(linked.string(), {}));
  const auto opened = fake.world().at("opened");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_FALSE(opened[1].at("activated")) << "the first instance was brought forward";
  EXPECT_EQ(fake.pids("^" + (app / "Contents/MacOS/Ledger").string() + "$"), std::vector<int>{opened[1].at("pid")});
  EXPECT_EQ(fake.pids("^" + helper.string() + "$"), std::vector<int>{helperPid});
}

// LaunchServices learns of the ended instance's death on its own time, so an `open` right after it may be refused
// (error -600): it is tried again, three times at most.
TEST_F(XcodeClientLive, ASecondLaunchOpensAgainWhileLaunchServicesStillKnowsTheEndedInstance) {
  // A name of its own: pgrep sees the apps of every tool root, and another test counts its Shop's.
  const fs::path app = FakeXcode::writeMacApp(fake.home() / "Build", "Tally", "Tally");
  const std::vector<std::string> refusal{"_LSOpenURLsWithCompletionHandler() failed for the application " + app.string() +
                                         " with error -600."};
  ASSERT_TRUE(client.launchMacApp(app.string(), {}));
  fake.failTimes("open", {app.string()}, 1, 1, refusal);
  auto second = client.launchMacApp(app.string(), {});
  ASSERT_TRUE(second) << second.error().description();
  EXPECT_EQ(fake.calls("open", {app.string()}).size(), 3u);
  const auto opened = fake.world().at("opened");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_FALSE(opened[1].at("activated"));
  EXPECT_EQ(fake.pids("^" + (app / "Contents/MacOS/Tally").string() + "$"), std::vector<int>{opened[1].at("pid")});

  fake.clearCalls();
  fake.failTimes("open", {app.string()}, 3, 1, refusal);
  auto refused = client.launchMacApp(app.string(), {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().description(), "open failed:\n" + refusal[0]);
  EXPECT_EQ(fake.calls("open", {app.string()}).size(), 3u);
}

// open refuses a built Mac app that is damaged, too new or gone. Only the run's launch reports it; opening Xcode, a
// file or an archive still notices only a tool that could not be started.
TEST_F(XcodeClientLive, OnlyLaunchingAMacAppReportsWhatOpenRefused) {
  const Project project = syncUps();
  fake.fail("open", {}, {"The file /DD/SyncUps.app does not exist."}, 1);
  EXPECT_TRUE(client.openInXcode(project, {}));
  EXPECT_TRUE(client.openArchive("/A/SyncUps.xcarchive", {}));
  auto launched = client.launchMacApp("/DD/SyncUps.app", {});
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error().kind, XcodeError::Kind::openFailed);
  EXPECT_EQ(launched.error().description(), "open failed:\nThe file /DD/SyncUps.app does not exist.");
  EXPECT_EQ(fake.calls("open", {"/DD/SyncUps.app"}).size(), 1u) << "no instance was ended, so nothing waits to be forgotten";
}

TEST(XcodeClientLiveWithoutTools, LaunchFailuresAreReported) {
  testing::TemporaryFolder empty;
  auto client = XcodeClient::live(ToolPaths::withRoot(empty.path().string()), Paths::forHome(empty.path()));
  Project project;
  project.path = (empty.path() / "Shop.xcodeproj").string();
  project.scheme = "Shop";

  auto listing = client.listing(project, {});
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error().kind, XcodeError::Kind::launchFailed);
  EXPECT_FALSE(listing.error().description().empty());
  EXPECT_EQ(client.openInXcode(project, {}).error().kind, XcodeError::Kind::launchFailed);

  auto streamed = drain(client.build(BuildRequest{project, false}));
  EXPECT_TRUE(streamed.lines.empty());
  ASSERT_TRUE(streamed.last);
  EXPECT_TRUE(std::holds_alternative<BuildEvent::FailedToStart>(streamed.last->value));

  auto toolchain = client.toolchain({});
  EXPECT_EQ(toolchain, (Toolchain{std::nullopt, std::nullopt, std::nullopt, "xcrun could not run xcodebuild at all."}));
}

}  // namespace
}  // namespace corvale
