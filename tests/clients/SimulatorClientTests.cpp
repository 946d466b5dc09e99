#include "clients/SimulatorClient.h"
#include "support/Eventually.h"
#include "support/FakeXcode.h"
#include "support/FixtureFile.h"
#include "support/StreamEvents.h"
#include "support/ToolNoise.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace corvale {
namespace {

using testing::eventually;
using testing::simctlRelocatedLine;

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::nextEvent;
using testing::remainingEvents;
using Call = FakeXcode::Call;
using State = Simulator::State;

const std::string kBundle = "com.example.Demo";

// A tool root where no tool exists: every operation meets the process runner's launch failure.
ToolPaths missingTools() { return ToolPaths::withRoot("/nonexistent-corvale-tool-root"); }

// A stand-in app bundle: an Info.plist naming `bundle` and, when given, the script of its console.
fs::path writeApp(const fs::path& folder, const std::string& bundle, const nlohmann::json& script = nullptr) {
  const fs::path app = folder / "Demo.app";
  fs::create_directories(app);
  // The plist holds only CFBundleIdentifier, which is what appEntry later matches as
  // bundleIdentifier once the app is installed.
  std::ofstream(app / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                       "\t<key>CFBundleIdentifier</key>\n\t<string>"
                                    << bundle << "</string>\n</dict>\n</plist>\n";
  if (!script.is_null()) std::ofstream(app / "FakeApp.json") << script.dump();
  return app;
}

// The app's entry in the stand-in's world, null when it is not installed.
nlohmann::json appEntry(const FakeXcode& fake, const std::string& udid, const std::string& bundle) {
  // world() is read fresh on each call, so the entry reflects the latest install, launch or
  // terminate.
  const nlohmann::json world = fake.world();
  for (const auto& device : world.at("devices")) {
    // Devices with another udid, or with no apps key at all, are skipped rather than read.
    if (device.at("udid") != udid || !device.contains("apps")) continue;
    for (const auto& app : device.at("apps"))
      if (app.at("bundleIdentifier") == bundle) return app;
  }
  // Callers index the result with .at(), which throws on null, so a missing install shows up as an
  // exception in the test.
  return nullptr;
}

class SimulatorClientTest : public ::testing::Test {
 protected:
  FakeXcode fake;
  SimulatorClient client = SimulatorClient::live(fake.toolPaths());
  // Members initialize in declaration order, so fake must stay declared before client and udid,
  // which both read it.
  std::string udid = fake.simulator("iPhone 16", "iOS-18-2").udid;

  std::string state() const { return fake.simulator("iPhone 16", "iOS-18-2").state; }
  // The client runs simctl through xcrun, so the expected call is xcrun with "simctl" first and an
  // empty working folder, matching what calls() leaves.
  Call simctl(std::vector<std::string> args) const {
    args.insert(args.begin(), "simctl");
    return Call{"xcrun", args, ""};
  }
  // The calls so far without their working folder (the operations give none, so it is the test's own).
  std::vector<Call> calls() const {
    auto calls = fake.calls();
    for (auto& call : calls) call.cwd.clear();
    return calls;
  }
  void bootAndInstall(const fs::path& app) {
    ASSERT_TRUE(client.boot(udid, {}));
    auto installed = client.install(udid, app.string(), {});
    ASSERT_TRUE(installed) << installed.error().description();
    // Clearing here makes each test's call expectations start after boot and install.
    fake.clearCalls();
  }
};

TEST_F(SimulatorClientTest, ListsAvailableIOSSimulatorsBootedFirst) {
  // Booting one simulator first shows that the booted device is listed ahead of the rest.
  ASSERT_TRUE(client.boot(udid, {}));
  fake.clearCalls();
  auto simulators = client.list({});
  ASSERT_TRUE(simulators) << simulators.error().description();
  EXPECT_THAT(calls(), ElementsAre(simctl({"list", "-j", "devices", "available"})));

  std::vector<std::string> shown;
  for (const auto& s : *simulators) shown.push_back(s.runtimeName + " / " + s.name);
  // The watchOS simulator and the one whose runtime is gone are left out.
  EXPECT_THAT(shown, ElementsAre("iOS 18.2 / iPhone 16", "iOS 26.0 / iPad Pro 13-inch (M4)", "iOS 26.0 / iPhone 17 Pro",
                                 "iOS 18.5 / iPhone 16", "iOS 18.5 / iPhone 16 Pro", "iOS 18.2 / iPad Air 11-inch (M2)",
                                 "iOS 17.5 / iPhone 15"));
  // The booted iPhone 16 on iOS 18.2 comes first, carrying the fixture's udid and the booted
  // state.
  EXPECT_EQ(simulators->front(), (Simulator{udid, "iPhone 16", "iOS 18.2", State::booted, true}));
}

// Log lines simctl writes around its listing are read past; a listing with nothing readable fails like a failed
// command, so no caller takes it for "no simulators".
TEST_F(SimulatorClientTest, ListReadsPastLogLinesAndFailsWhenNothingIsReadable) {
  auto plain = client.list({});
  ASSERT_TRUE(plain) << plain.error().description();
  // Lines before and after the JSON, including one that looks like JSON but is not, must not
  // change the parsed result.
  fake.logAround("xcrun", {"simctl", "list"}, {simctlRelocatedLine, "[MT] {not JSON}"}, {"simctl[9:9] {done}"});
  auto noisy = client.list({});
  ASSERT_TRUE(noisy) << noisy.error().description();
  EXPECT_EQ(*noisy, *plain);
  // simulatorState reads the same noisy listing and still finds the fixture's device shut down.
  auto state = simulatorState(fake.toolPaths(), udid);
  ASSERT_TRUE(state) << state.error().description();
  EXPECT_EQ(*state, State::shutdown);

  fake.clearFaults();
  fake.answer("xcrun", {"simctl", "list"}, {simctlRelocatedLine, "this is not JSON"});
  auto unreadable = client.list({});
  ASSERT_FALSE(unreadable);
  // The error keeps the whole output with its final newline, while the description below drops
  // that trailing newline.
  EXPECT_EQ(unreadable.error(), SimulatorError::unreadableListing(simctlRelocatedLine + "\nthis is not JSON\n"));
  EXPECT_EQ(unreadable.error().description(),
            "simctl's simulator list could not be read:\n" + simctlRelocatedLine + "\nthis is not JSON");
  auto unreadableState = simulatorState(fake.toolPaths(), udid);
  ASSERT_FALSE(unreadableState);
  EXPECT_EQ(unreadableState.error().kind, SimulatorError::Kind::unreadableListing);

  fake.clearFaults();
  // Exit 72 with twelve lines: the description keeps only the last six non-empty ones, so 1 to 9
  // without blanks leaves 4, 5, 6, 7, 8, 9.
  fake.fail("xcrun", {"simctl", "list"}, {"1", "2", "", "3", "4", "5", "", "6", "7", "8", "9", ""}, 72);
  auto failed = client.list({});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().description(), "simctl failed:\n4\n5\n6\n7\n8\n9");
}

TEST_F(SimulatorClientTest, BootShutdownAndEraseFollowTheSimulatorsState) {
  ASSERT_EQ(state(), "Shutdown");
  ASSERT_TRUE(client.boot(udid, {}));
  EXPECT_EQ(state(), "Booted");
  // The second boot still runs bootstatus, as the call list below shows, and succeeds.
  EXPECT_TRUE(client.boot(udid, {})) << "booting a booted simulator is no failure";

  auto refused = client.erase(udid, {});
  ASSERT_FALSE(refused) << "erase while booted";
  EXPECT_EQ(refused.error().description(),
            "simctl failed:\n"
            "An error was encountered processing the command (domain=com.apple.CoreSimulator.SimError, code=405):\n"
            "Unable to erase contents and settings in current state: Booted");

  ASSERT_TRUE(client.shutdown(udid, {}));
  EXPECT_EQ(state(), "Shutdown");
  EXPECT_TRUE(client.shutdown(udid, {})) << "simctl's \"current state: Shutdown\" is tolerated";
  EXPECT_TRUE(client.erase(udid, {}));

  // Boot is issued as "bootstatus <udid> -b", and the refused erase is still recorded between the
  // two boots and the shutdowns.
  EXPECT_THAT(calls(), ElementsAre(simctl({"bootstatus", udid, "-b"}), simctl({"bootstatus", udid, "-b"}),
                                   simctl({"erase", udid}), simctl({"shutdown", udid}), simctl({"shutdown", udid}),
                                   simctl({"erase", udid})));
}

TEST_F(SimulatorClientTest, BootAndShutdownTolerateOnlyTheirOwnState) {
  struct Case {
    const char* what;
    std::vector<std::string> leadingArgs;
    std::string fixture;  // the failure simctl prints, exit 149
    bool succeeds;
  };
  std::vector<Case> cases = {
      {"boot of a booted simulator", {"simctl", "bootstatus"}, "simctl/issue.simctl-boot.already-booted.stderr.txt", true},
      {"boot of a shut-down simulator", {"simctl", "bootstatus"}, "simctl/issue.simctl-shutdown.already-shutdown.stderr.txt", false},
      {"shutdown of a shut-down simulator", {"simctl", "shutdown"}, "simctl/issue.simctl-shutdown.already-shutdown.stderr.txt", true},
      {"shutdown of a booted simulator", {"simctl", "shutdown"}, "simctl/issue.simctl-boot.already-booted.stderr.txt", false},
  };
  for (const auto& c : cases) {
    fake.clearFaults();
    std::vector<std::string> lines;
    // fail takes the failure text as separate lines, so the fixture is split on newlines before
    // being injected.
    std::istringstream text(testing::fixtureFile(c.fixture));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    fake.fail("xcrun", c.leadingArgs, lines, 149);
    // The second leading argument selects the operation: bootstatus means boot, otherwise
    // shutdown.
    auto result = c.leadingArgs[1] == "bootstatus" ? client.boot(udid, {}) : client.shutdown(udid, {});
    // Each operation tolerates only the message for its own target state; the other state's
    // message must stay a failure.
    EXPECT_EQ(bool(result), c.succeeds) << c.what;
    if (!result) {
      EXPECT_THAT(result.error().description(), StartsWith("simctl failed:\nAn error was encountered")) << c.what;
    }
  }
}

TEST_F(SimulatorClientTest, InstallLaunchAndTerminate) {
  const fs::path app = writeApp(fake.home(), kBundle);
  auto notBooted = client.install(udid, app.string(), {});
  ASSERT_FALSE(notBooted);
  // Installing on a shut-down simulator fails with simctl's lookup message about the current
  // state.
  EXPECT_THAT(notBooted.error().description(), HasSubstr("Unable to lookup in current state: Shutdown"));

  bootAndInstall(app);
  auto launched = client.launch(udid, kBundle, {});
  ASSERT_TRUE(launched) << launched.error().description();
  EXPECT_EQ(appEntry(fake, udid, kBundle).at("running"), true);
  EXPECT_TRUE(client.terminate(udid, kBundle, {}));
  EXPECT_EQ(appEntry(fake, udid, kBundle).at("running"), false);
  EXPECT_TRUE(client.terminate(udid, kBundle, {})) << "terminating an app that is not running is no failure";

  auto missing = client.launch(udid, "com.example.Missing", {});
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().description(), HasSubstr("The request to open \"com.example.Missing\" failed."));

  // Launch always passes --terminate-running-process, and both terminates are recorded even though
  // the second finds nothing running.
  EXPECT_THAT(calls(), ElementsAre(simctl({"launch", "--terminate-running-process", udid, kBundle}),
                                   simctl({"terminate", udid, kBundle}), simctl({"terminate", udid, kBundle}),
                                   simctl({"launch", "--terminate-running-process", udid, "com.example.Missing"})));
}

// The simulator window of the Xcode that xcode-select names: Simulator.app up to Xcode 26, Device Hub from 27 on;
// never the window of another Xcode installed beside it, which LaunchServices may prefer.
TEST(SimulatorClientOpenApp, OpensTheWindowOfTheXcodeInUseOnTheSimulator) {
  const std::string simulatorApp = "Contents/Developer/Applications/Simulator.app";
  const std::string deviceHub = "Contents/Applications/DeviceHub.app";
  struct Case {
    const char* name;
    // Layout 0 leaves no Xcode at the selected path; other values give the Xcode version the fake
    // installs.
    int layout;  // 0: xcode-select names an Xcode that isn't there
    std::optional<std::string> udid;
    bool urlRefused;
    std::vector<std::vector<std::string>> opens;  // "<xcode>" stands for the .app
    std::string window;                           // what came up, under the .app; empty: nothing
    std::string device;                           // the simulator it shows
  };
  const std::string udid = "7D4C6A1E-0B2F-4E3D-9A8B-1C2D3E4F5A6B";
  const std::vector<Case> cases = {
      {"26 on a simulator", 26, udid, false,
       {{"-a", "<xcode>/" + simulatorApp, "--args", "-CurrentDeviceUDID", udid}}, simulatorApp, udid},
      {"26 on none", 26, std::nullopt, false, {{"-a", "<xcode>/" + simulatorApp}}, simulatorApp, ""},
      {"27 on a simulator", 27, udid, false, {{"-a", "<xcode>/" + deviceHub, "devices://device/open?id=" + udid}},
       deviceHub, udid},
      {"27 on none", 27, std::nullopt, false, {{"-a", "<xcode>/" + deviceHub}}, deviceHub, ""},
      {"27 refusing the URL", 27, udid, true,
       {{"-a", "<xcode>/" + deviceHub, "devices://device/open?id=" + udid}, {"-a", "<xcode>/" + deviceHub}},
       deviceHub, ""},
      {"no Xcode", 0, udid, false, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeXcode fake;
    const auto xcode = c.layout == 0 ? std::filesystem::path("/Applications/Xcode.app") : fake.useXcode(c.layout);
    // A second Xcode 27 beside the selected one makes a wrong choice show up as an opened app path
    // outside xcode.
    fake.installOtherXcode(27, "Xcode-beta.app");
    // Refusing the URL makes the client retry by opening Device Hub without it, so nothing names a
    // device in that case.
    if (c.urlRefused)
      fake.fail("open", {"-a", (xcode / deviceHub).string(), "devices://device/open?id=" + udid},
                {"LSOpenURLsWithRole() failed with error -600"});
    auto client = SimulatorClient::live(fake.toolPaths());
    EXPECT_TRUE(client.openApp(c.udid, {}));

    std::vector<std::vector<std::string>> opens, expected;
    for (const auto& call : fake.calls("open")) opens.push_back(call.args);
    for (auto args : c.opens) {
      for (auto& arg : args)
        if (arg.starts_with("<xcode>")) arg = xcode.string() + arg.substr(7);
      expected.push_back(args);
    }
    EXPECT_EQ(opens, expected);
    const auto world = fake.world();
    if (c.window.empty()) {
      // With no Xcode present the client issues no open call at all, yet openApp above still
      // reported success.
      EXPECT_TRUE(world.at("opened").empty());
      continue;
    }
    ASSERT_EQ(world.at("opened").size(), 1u);
    EXPECT_EQ(world.at("opened")[0].at("app"), (xcode / c.window).string());
    EXPECT_EQ(world.at("opened")[0].at("device"), c.device);
  }
}

TEST_F(SimulatorClientTest, OpenAppSucceedsWhateverOpenSays) {
  fake.useXcode(26);
  // A fault with no leading arguments makes every open call fail, so none of the three calls below
  // succeeds.
  fake.fail("open", {}, {"LSOpenURLsWithRole() failed with error -600"}, 1);
  EXPECT_TRUE(client.openApp(udid, {}));
  fake.useXcode(27, "Xcode-27.app");
  EXPECT_TRUE(client.openApp(udid, {}));
  // Xcode 26 makes one call to Simulator.app; Xcode 27 makes two.
  EXPECT_EQ(fake.calls("open").size(), 3u);  // the URL, then Device Hub by its path
}

TEST_F(SimulatorClientTest, ConsoleStreamsTheAppsLinesUntilItExits) {
  bootAndInstall(writeApp(fake.home(), kBundle, {{"lines", {"Hello", "", "W\u00f6rld"}}, {"exitStatus", 3}}));
  auto console = client.launchStreaming(udid, kBundle);
  EXPECT_FALSE(console.ownLinesHeld);
  auto events = remainingEvents(console.events);
  // The first event is simctl's "bundle: pid" line, then the app's three lines, including the
  // empty one and non-ASCII text, then its exit status 3.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_THAT(events[0], ::testing::MatchesRegex("output\\(com\\.example\\.Demo: [0-9]+\\)"));
  EXPECT_THAT(std::vector(events.begin() + 1, events.end()),
              ElementsAre("output(Hello)", "output()", "output(W\u00f6rld)", "finished(3)"));
  // The console launch adds --console ahead of --terminate-running-process.
  EXPECT_THAT(calls(), ElementsAre(simctl({"launch", "--console", "--terminate-running-process", udid, kBundle})));
  // Once the scripted app exits, the world no longer shows it running.
  EXPECT_EQ(appEntry(fake, udid, kBundle).at("running"), false);
}

// What the app logs (Logger, os_log, NSLog) reaches its console only with OS_ACTIVITY_DT_MODE in the app's
// environment, and its prints come unbuffered only with NSUnbufferedIO: simctl hands the app its own SIMCTL_CHILD_
// variables, and only simctl gets them.
TEST_F(SimulatorClientTest, ConsoleShowsWhatTheAppLogs) {
  const nlohmann::json logged = {{"logged", "Synced"}};
  bootAndInstall(writeApp(fake.home(), kBundle, {{"lines", {"Hello", logged, "Bye"}}, {"exitStatus", 0}}));
  // Into a pipe simctl's own line, printed through stdio, waits for its exit: it comes after the app's lines.
  auto plain = fake.run("xcrun", {"simctl", "launch", "--console", udid, kBundle});
  // Without the environment variables the logged "Synced" entry is missing and only printed lines
  // appear.
  const std::string appsLines = "Hello\nBye\n";  // a launch without the variable shows no log lines
  ASSERT_EQ(plain.output.substr(0, appsLines.size()), appsLines) << plain.output;
  const std::string launchLine = plain.output.substr(appsLines.size());
  // The trailing line, minus its newline, must be simctl's launch line for this bundle, which
  // places it after the app's output.
  EXPECT_TRUE(launchLine.ends_with('\n') && isSimctlLaunchLine(launchLine.substr(0, launchLine.size() - 1), kBundle))
      << plain.output;

  auto console = client.launchStreaming(udid, kBundle);
  auto events = remainingEvents(console.events);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[1], "output(Hello)");
  // A logged entry comes through as a timestamped line naming the process as Demo[pid:thread].
  EXPECT_THAT(events[2], ::testing::MatchesRegex("output\\([-0-9]+ [:.0-9]+\\+0000 Demo\\[[0-9]+:[0-9]+\\] Synced\\)"));
  EXPECT_THAT(std::vector(events.begin() + 3, events.end()), ElementsAre("output(Bye)", "finished(0)"));
  // The app sees exactly these two variables with the SIMCTL_CHILD_ prefix removed.
  EXPECT_EQ(appEntry(fake, udid, kBundle).at("environment"),
            nlohmann::json({{"NSUnbufferedIO", "YES"}, {"OS_ACTIVITY_DT_MODE", "YES"}}));
  // The test process's own environment stays untouched, so the prefixed variables reach only the
  // launched simctl.
  EXPECT_EQ(std::getenv("SIMCTL_CHILD_OS_ACTIVITY_DT_MODE"), nullptr);
  EXPECT_EQ(std::getenv("SIMCTL_CHILD_NSUnbufferedIO"), nullptr);
}

TEST_F(SimulatorClientTest, StoppingTheConsoleTerminatesTheStandIn) {
  bootAndInstall(writeApp(fake.home(), kBundle));  // no script: the app runs until stopped
  {
    // The inner scope destroys the stream after cancel, before the checks that the process has
    // gone.
    auto stream = client.launchStreaming(udid, kBundle).events;
    EXPECT_THAT(nextEvent(stream), StartsWith("output(com.example.Demo: "));
    ASSERT_EQ(fake.world().at("processes").size(), 1u);
    stream.cancel();
  }
  // Termination happens asynchronously, so the world is polled until its process list is empty.
  EXPECT_TRUE(eventually([&] { return fake.world().at("processes").empty(); })) << "the console process is still running";
  EXPECT_EQ(appEntry(fake, udid, kBundle).at("consolePid"), 0);
}

TEST_F(SimulatorClientTest, TerminatingTheAppEndsItsConsole) {
  bootAndInstall(writeApp(fake.home(), kBundle));
  auto stream = client.launchStreaming(udid, kBundle).events;
  EXPECT_THAT(nextEvent(stream), StartsWith("output(com.example.Demo: "));
  EXPECT_TRUE(client.terminate(udid, kBundle, {}));
  // Terminating the app from outside ends the console with finished(0) and nothing more.
  EXPECT_THAT(remainingEvents(stream), ElementsAre("finished(0)"));
}

TEST_F(SimulatorClientTest, RelaunchEndsTheRunningInstanceFirst) {
  bootAndInstall(writeApp(fake.home(), kBundle));
  auto first = client.launchStreaming(udid, kBundle).events;
  EXPECT_THAT(nextEvent(first), StartsWith("output(com.example.Demo: "));
  auto second = client.launchStreaming(udid, kBundle).events;
  EXPECT_THAT(nextEvent(second), StartsWith("output(com.example.Demo: "));
  // The second launch replaces the first instance, whose stream then ends with finished(0).
  EXPECT_THAT(remainingEvents(first), ElementsAre("finished(0)"));
  // Cancelling stops the second console, which would otherwise keep running.
  second.cancel();
}

TEST_F(SimulatorClientTest, StateOfOneSimulator) {
  auto shutDown = simulatorState(fake.toolPaths(), udid);
  ASSERT_TRUE(shutDown);
  EXPECT_EQ(*shutDown, State::shutdown);
  // simulatorState lists only the one udid rather than all available devices.
  EXPECT_THAT(calls(), ElementsAre(simctl({"list", "-j", "devices", udid})));

  auto unknown = simulatorState(fake.toolPaths(), "00000000-0000-0000-0000-000000000000");
  ASSERT_TRUE(unknown);
  // An unknown udid is a successful lookup with no state, not an error.
  EXPECT_EQ(*unknown, std::nullopt);

  // A shutdown that lingers: the next two listings still see it shutting down.
  ASSERT_TRUE(client.boot(udid, {}));
  // The next two listings after shutdown still report "Shutting Down"; the third sees it shut
  // down.
  fake.linger("xcrun", {"simctl", "shutdown"}, "Shutting Down", 2);
  ASSERT_TRUE(client.shutdown(udid, {}));
  std::vector<std::optional<State>> seen;
  // Dereferencing without a check relies on each of these listings succeeding.
  for (int i = 0; i < 3; ++i) seen.push_back(*simulatorState(fake.toolPaths(), udid));
  EXPECT_THAT(seen, ElementsAre(State::shuttingDown, State::shuttingDown, State::shutdown));

  fake.fail("xcrun", {"simctl", "list"}, {"CoreSimulatorService connection became invalid."}, 1);
  auto failed = simulatorState(fake.toolPaths(), udid);
  ASSERT_FALSE(failed);
  // A failed listing is reported as a simctl failure carrying simctl's output.
  EXPECT_EQ(failed.error().description(), "simctl failed:\nCoreSimulatorService connection became invalid.");
}

TEST(SimctlLaunchLine, IsTheAppsBundleIdentifierAndPid) {
  struct Case {
    std::string line;
    bool launched;
  };
  // Only the exact bundle, ": " and a run of digits count; an empty or non-numeric pid, a longer
  // or shorter identifier and an error line are rejected.
  for (const auto& c : std::vector<Case>{{kBundle + ": 4242", true},
                                          {kBundle + ": ", false},
                                          {kBundle + ": 42a", false},
                                          {kBundle + ".Widget: 4242", false},
                                          {"com.example: 4242", false},
                                          {"An error was encountered processing the command (code=4):", false}})
    EXPECT_EQ(isSimctlLaunchLine(c.line, kBundle), c.launched) << c.line;
}

TEST(ClientsWithoutTools, LaunchFailureIsReportedUnchanged) {
  auto simulators = SimulatorClient::live(missingTools());
  using Done = SimulatorClient::Done;
  // list and simulatorState return values rather than Done, so their lambdas fold success into
  // monostate and failure into Failure.
  std::vector<std::pair<const char*, std::function<Done()>>> operations = {
      {"list", [&]() -> Done {
         auto result = simulators.list({});
         if (result) return std::monostate{};
         return Failure{result.error()};
       }},
      {"boot", [&] { return simulators.boot("U", {}); }},
      {"shutdown", [&] { return simulators.shutdown("U", {}); }},
      {"erase", [&] { return simulators.erase("U", {}); }},
      {"openApp", [&] { return simulators.openApp("U", {}); }},
      {"install", [&] { return simulators.install("U", "/A.app", {}); }},
      {"launch", [&] { return simulators.launch("U", "com.example.A", {}); }},
      {"terminate", [&] { return simulators.terminate("U", "com.example.A", {}); }},
      {"simulatorState", [&]() -> Done {
         auto result = simulatorState(missingTools(), "U");
         if (result) return std::monostate{};
         return Failure{result.error()};
       }},
  };
  for (const auto& [name, operation] : operations) {
    auto result = operation();
    ASSERT_FALSE(result) << name;
    // When the tool cannot be started, every operation reports launchFailed, with a non-empty
    // description that never takes simctl's "simctl failed" form.
    EXPECT_EQ(result.error().kind, SimulatorError::Kind::launchFailed) << name;
    EXPECT_FALSE(result.error().description().empty()) << name;
    EXPECT_EQ(result.error().description().find("simctl failed"), std::string::npos) << name;
  }
}

TEST(ClientsWithoutTools, ConsoleFailsToStartAlone) {
  auto stream = SimulatorClient::live(missingTools()).launchStreaming("U", "com.example.A").events;
  // With the tool missing, the console reports failedToStart and then end, with no output or
  // finished event.
  EXPECT_THAT(nextEvent(stream), StartsWith("failedToStart("));
  EXPECT_EQ(nextEvent(stream), "end");
}

}  // namespace
}  // namespace corvale
