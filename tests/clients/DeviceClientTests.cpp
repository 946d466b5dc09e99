/*
 * Tests DeviceClient, built live over the tool paths of a FakeXcode toolchain, as it lists
 * devices, installs an app and streams a launched app's console. The fixture tests read the fake's
 * world JSON to learn device identifiers and running processes. They read the recorded calls back
 * to check the exact xcrun command lines. The console tests depend on writeApp, whose optional
 * FakeApp.json script decides what the launched app prints and whether it exits or runs until
 * stopped. A final test runs against a tool root that holds no tools, to check how launch failures
 * are reported.
 */
#include "clients/DeviceClient.h"
#include "support/Eventually.h"
#include "support/FakeXcode.h"
#include "support/StreamEvents.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing::nextEvent;
using testing::remainingEvents;
using Call = FakeXcode::Call;

// Must match the CFBundleIdentifier that writeApp writes, since the launch tests pass it as the
// bundle to launch and to isDevicectlLaunchLine.
const std::string kBundle = "com.example.Demo";
// What the app's console launch sets in the app's environment, as Xcode's own console does.
const std::string kConsoleEnvironment = R"({"NSUnbufferedIO":"YES","OS_ACTIVITY_DT_MODE":"YES"})";

// Writing into a folder that already holds Demo.app overwrites both files, which is how a test
// changes the script between launches. A null script writes no FakeApp.json, but it leaves an
// earlier one in place.
fs::path writeApp(const fs::path& folder, const nlohmann::json& script = nullptr) {
  const fs::path app = folder / "Demo.app";
  fs::create_directories(app);
  std::ofstream(app / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                       "\t<key>CFBundleIdentifier</key>\n\t<string>"
                                    << kBundle << "</string>\n</dict>\n</plist>\n";
  if (!script.is_null()) std::ofstream(app / "FakeApp.json") << script.dump();
  return app;
}

// fake is declared before client, so it is constructed first; client's initializer reads
// fake.toolPaths().
class DeviceClientTest : public ::testing::Test {
 protected:
  FakeXcode fake;
  DeviceClient client = DeviceClient::live(fake.toolPaths());

  // The stand-in's physical device by connection.
  nlohmann::json physical(bool connected) const {
    // Copied into a local because the loop refers into it. When no device matches, this returns
    // null, and iPhone() calling .at on that null would throw.
    const nlohmann::json world = fake.world();
    for (const auto& device : world.at("physicalDevices"))
      if (device.at("connected") == connected) return device;
    return nullptr;
  }
  std::string iPhone() const { return physical(true).at("identifier"); }
  std::vector<Call> calls() const {
    auto calls = fake.calls();
    // The working directory is cleared so that the Call comparisons below ignore it and check only
    // the tool, the arguments and the last field.
    for (auto& call : calls) call.cwd.clear();
    return calls;
  }
};

TEST_F(DeviceClientTest, ListsTheConnectedDevicesOnly) {
  auto devices = client.list({});
  ASSERT_TRUE(devices) << devices.error().description();
  // Every device line counts, the Apple TV's too, and every version reads as iOS.
  std::string appleTV;
  const nlohmann::json world = fake.world();
  for (const auto& device : world.at("physicalDevices"))
    if (device.at("platform") == "tvOS") appleTV = device.at("identifier").get<std::string>();
  EXPECT_EQ(*devices, (std::vector<Device>{{iPhone(), "Anna\u2019s iPhone", "iOS 18.2"},
                                           {appleTV, "Anna\u2019s Apple TV", "iOS 18.2"}}));
  // Exactly one call: listing runs xctrace once and never runs devicectl.
  EXPECT_THAT(calls(), ElementsAre(Call{"xcrun", {"xctrace", "list", "devices"}, ""}));
}

TEST_F(DeviceClientTest, ListIgnoresXctracesStatus) {
  // Exit status 1, with a Devices section and then a warning under Simulators. The list is still
  // parsed from the Devices lines, and the simulator section contributes nothing.
  fake.fail("xcrun", {"xctrace"}, {"== Devices ==", "Bo\u2019s iPad (17.5) (00008027-000A1B2C3D4E5F60)", "", "== Simulators ==",
                                   "xctrace: warning: could not reach one simulator"}, 1);
  auto devices = client.list({});
  ASSERT_TRUE(devices);
  EXPECT_EQ(*devices, (std::vector<Device>{{"00008027-000A1B2C3D4E5F60", "Bo\u2019s iPad", "iOS 17.5"}}));
}

// With the Command Line Tools selected, xcrun has no xctrace to run: that is no list at all, not an empty one.
TEST_F(DeviceClientTest, ListFailsWhenTheToolEndsWithoutAList) {
  const std::string noXctrace = "xcrun: error: unable to find utility \"xctrace\", not a developer tool or in PATH";
  // Status 72 with no Devices header: the error description is "xctrace failed:\n" followed by the
  // tool's output verbatim.
  fake.fail("xcrun", {"xctrace"}, {noXctrace}, 72);
  auto devices = client.list({});
  ASSERT_FALSE(devices);
  EXPECT_EQ(devices.error().description(), "xctrace failed:\n" + noXctrace);
}

TEST_F(DeviceClientTest, InstallOnTheDevice) {
  const fs::path app = writeApp(fake.home());
  ASSERT_TRUE(client.install(iPhone(), app.string(), {}));
  EXPECT_THAT(calls(), ElementsAre(Call{"xcrun", {"devicectl", "device", "install", "app", "--device", iPhone(), app.string()}, ""}));

  // A bundle path that doesn't exist: devicectl's multi-line error, separator line included, comes
  // back unchanged after "devicectl failed:\n".
  auto missing = client.install(iPhone(), (fake.home() / "Gone.app").string(), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().description(),
            "devicectl failed:\n"
            "ERROR: Could not obtain access to one or more requested file system resources because CoreDevice was "
            "unable to create bookmark data. (com.apple.dt.CoreDeviceError error 1005.)\n"
            "         NSURL = file://" + (fake.home() / "Gone.app").string() + "\n"
            "--------------------------------------------------------------------------------\n"
            "ERROR: The file couldn\u2019t be opened because it doesn\u2019t exist. (NSCocoaErrorDomain error 260.)");

  // physical(false) is the disconnected device, which devicectl reports as not found.
  auto offline = client.install(physical(false).at("identifier"), app.string(), {});
  ASSERT_FALSE(offline);
  EXPECT_THAT(offline.error().description(), StartsWith("devicectl failed:\nERROR: The specified device was not found."));
}

TEST_F(DeviceClientTest, ConsoleStreamsUntilTheAppExitsOrIsStopped) {
  writeApp(fake.home(), {{"lines", {"ready"}}, {"runsUntilStopped", true}});
  ASSERT_TRUE(client.install(iPhone(), (fake.home() / "Demo.app").string(), {}));
  // Clears the install call so that only the launch call is checked below.
  fake.clearCalls();

  {
    // The first two events are devicectl's own lines and the app's output follows. Leaving the
    // block destroys the stream after cancel().
    auto stream = client.launchStreaming(iPhone(), kBundle).events;
    EXPECT_EQ(nextEvent(stream), "output(Launched application with com.example.Demo bundle identifier.)");
    EXPECT_EQ(nextEvent(stream), "output(Waiting for the application to terminate\u2026)");
    EXPECT_EQ(nextEvent(stream), "output(ready)");
    stream.cancel();
  }
  // Polls until the fake reports no running processes, which shows that cancelling ended devicectl
  // rather than leaving it behind.
  EXPECT_TRUE(testing::eventually([&] { return fake.world().at("processes").empty(); })) << "devicectl is still running";
  EXPECT_THAT(calls(), ElementsAre(Call{"xcrun", {"devicectl", "device", "process", "launch", "--console",
                                                   "--environment-variables", kConsoleEnvironment, "--device",
                                                   iPhone(), kBundle}, ""}));

  // A new script that prints two lines and exits with status 0. Skipping the first two events
  // drops devicectl's own lines, and finished carries the exit status.
  writeApp(fake.home(), {{"lines", {"one", "two"}}, {"exitStatus", 0}});
  auto ended = client.launchStreaming(iPhone(), kBundle).events;
  auto events = remainingEvents(ended);
  EXPECT_THAT(std::vector(events.begin() + 2, events.end()), ElementsAre("output(one)", "output(two)", "finished(0)"));
}

// What the app logs (Logger, os_log, NSLog) reaches its console only with OS_ACTIVITY_DT_MODE in the app's
// environment, which devicectl sets from --environment-variables.
TEST_F(DeviceClientTest, ConsoleShowsWhatTheAppLogs) {
  const nlohmann::json logged = {{"logged", "Synced"}};
  writeApp(fake.home(), {{"lines", {"Hello", logged}}, {"exitStatus", 0}});
  ASSERT_TRUE(client.install(iPhone(), (fake.home() / "Demo.app").string(), {}));
  // Into a pipe devicectl's own lines, printed through stdio, wait for its exit: they come after the app's, and a
  // launch without the variable shows no log lines.
  auto plain = fake.run("xcrun", {"devicectl", "device", "process", "launch", "--console", "--device", iPhone(), kBundle});
  EXPECT_EQ(plain.output, "Hello\nLaunched application with com.example.Demo bundle identifier.\n"
                          "Waiting for the application to terminate\u2026\n");

  auto console = client.launchStreaming(iPhone(), kBundle).events;
  auto events = remainingEvents(console);
  // Five events: devicectl's two lines, Hello, the logged line and finished. Through the client,
  // devicectl's lines come first.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[2], "output(Hello)");
  // Only the shape is checked: a date, a time with a +0000 offset, Demo with two bracketed
  // numbers, then the logged text.
  EXPECT_THAT(events[3], ::testing::MatchesRegex("output\\([-0-9]+ [:.0-9]+\\+0000 Demo\\[[0-9]+:[0-9]+\\] Synced\\)"));
  EXPECT_EQ(events[4], "finished(0)");
  const nlohmann::json world = fake.world();  // the loop refers into it: a temporary would be gone
  // The launched app's recorded environment must hold exactly the two variables in
  // kConsoleEnvironment.
  for (const auto& device : world.at("physicalDevices"))
    if (device.at("identifier") == iPhone())
      EXPECT_EQ(device.at("apps").at(0).at("environment"),
                nlohmann::json({{"NSUnbufferedIO", "YES"}, {"OS_ACTIVITY_DT_MODE", "YES"}}));
}

// Only an exact bundle match counts. A bundle that merely begins with kBundle, an error line and a
// detail line mentioning the bundle all return false.
TEST(DevicectlLaunchLine, NamesTheAppsBundleIdentifier) {
  struct Case {
    std::string line;
    bool launched;
  };
  for (const auto& c : std::vector<Case>{{"Launched application with " + kBundle + " bundle identifier.", true},
                                          {"Launched application with " + kBundle + ".Widget bundle identifier.", false},
                                          {"ERROR: The application failed to launch. (com.apple.dt.CoreDeviceError error 10002.)", false},
                                          {"         BundleIdentifier = " + kBundle, false}})
    EXPECT_EQ(isDevicectlLaunchLine(c.line, kBundle), c.launched) << c.line;
}

TEST(DeviceClientWithoutTools, LaunchFailures) {
  // With no tools under the root, list and install return a launchFailed error. launchStreaming
  // instead reports failedToStart as an event and then ends the stream.
  auto client = DeviceClient::live(ToolPaths::withRoot("/nonexistent-corvale-tool-root"));
  auto list = client.list({});
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().kind, DeviceError::Kind::launchFailed);
  auto install = client.install("D", "/A.app", {});
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error().kind, DeviceError::Kind::launchFailed);
  auto stream = client.launchStreaming("D", kBundle).events;
  EXPECT_THAT(nextEvent(stream), StartsWith("failedToStart("));
  EXPECT_EQ(nextEvent(stream), "end");
}

}  // namespace
}  // namespace corvale
