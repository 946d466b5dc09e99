// Tests of the stand-in toolchain itself: that it answers in the shapes the clients read, records every call,
// keeps each tool root to itself and dies when told to.
#include "runtime/UUID.h"
#include "support/Eventually.h"
#include "support/FakeXcode.h"
#include "support/FixtureFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawn takes the environment explicitly; passing this one gives every started tool the test
// process's own environment, so the tools see the same settings as calls made through run().
extern char** environ;

namespace corvale {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads the whole file as raw bytes, so logs and plists compare byte for byte with tool output; a
// file that cannot be opened reads as an empty string instead of raising an error.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A tool started in the background, for the tests that signal it while it runs.
class Started {
 public:
  // Starts argv directly with stdout and stderr on one pipe, keeping the read end for firstLine;
  // argv[0] must be a path, because posix_spawn does no PATH search.
  explicit Started(const std::vector<std::string>& argv) {
    int fds[2];
    // Both pipe ends are close-on-exec, so the tool keeps only the copies that dup2 places on
    // descriptors 1 and 2; the originals vanish at exec.
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error goes to the same pipe as standard output, so a first line written to either
    // one reaches firstLine.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The argument array points into the caller's strings and ends with the null entry the spawn
    // call requires; the strings outlive the call.
    EXPECT_EQ(posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end is already closed and the child's copies close when it exits, so a
    // read on m_fd returns end of file once the tool ends instead of blocking forever.
    m_fd = fds[0];
  }
  // A tool not yet collected by wait (m_pid still positive) is killed and reaped, so no test
  // leaves a process behind, whichever assertion ended it.
  ~Started() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_fd);
  }

  // Blocks until the tool has written its first line (so it is running and registered).
  std::string firstLine() {
    // Reads one byte at a time so nothing past the newline is consumed; it stops at the newline,
    // at end of file or on a read error, so a tool that dies silently yields an empty string
    // instead of a hang.
    std::string line;
    char c;
    while (::read(m_fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // waitpid with WNOHANG returns 0 only while the child is alive; once the child has ended, this
  // call collects it and returns its pid, so the result is false.
  bool running() const { return ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
  pid_t pid() const { return m_pid; }

  // Waits for the end; a tool that never ends is killed, so a stuck tool fails instead of hanging.
  int wait() {
    // The mutex, condition and flag are declared before the watchdog thread, so the jthread is
    // joined at return before the state it uses is destroyed.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::jthread watchdog([&] {
      std::unique_lock lock(mutex);
      // The predicate covers a spurious wakeup and a notify that comes before the wait begins;
      // only a full testing::patience with done still false sends SIGKILL, which makes the waitpid
      // below return.
      if (!ended.wait_for(lock, testing::patience, [&] { return done; })) ::kill(m_pid, SIGKILL);
    });
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // A collected pid can be reused by the system, so it is cleared here to keep the destructor
    // from signalling an unrelated process.
    m_pid = -1;
    {
      std::lock_guard lock(mutex);
      // done is set under the lock, so the watchdog sees it either before it starts waiting or
      // when it wakes; the notify follows outside the lock.
      done = true;
    }
    ended.notify_one();
    // The raw waitpid status, which callers decode with WIFSIGNALED and WTERMSIG.
    return status;
  }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
};

// Arguments after the tool name for a quiet build of the SyncUps fixture scheme to one
// destination; callers pass them to run("xcrun", ...), or put the tool's path in front of them for
// Started.
std::vector<std::string> buildArgs(const fs::path& project, const std::string& destination) {
  return {"xcodebuild", "build", "-project", (project / "SyncUps.xcodeproj").string(),
          "-scheme",    "SyncUps", "-destination", destination, "-quiet", "-skipMacroValidation"};
}

// Reads the SyncUps scheme's build settings for one destination; a nonzero status is only
// reported, and the parse that follows then throws on the error text, which fails the test.
nlohmann::json settingsOf(const FakeXcode& fake, const fs::path& project, const std::string& destination) {
  auto run = fake.run("xcrun", {"xcodebuild", "-showBuildSettings", "-json", "-project", (project / "SyncUps.xcodeproj").string(),
                                "-scheme", "SyncUps", "-destination", destination});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  return nlohmann::json::parse(run.output);
}

// Covers default answers, config overrides, the reply to an unknown command and the call record
// with its filter.
TEST(FakeXcodeTests, AnswersToolchainQuestionsAndRecordsEveryCall) {
  FakeXcode fake;
  // With nothing configured, xcode-select and the version query give the default developer folder
  // and version.
  EXPECT_EQ(fake.run("xcode-select", {"-p"}).output, "/Applications/Xcode.app/Contents/Developer\n");
  EXPECT_EQ(fake.run("xcrun", {"xcodebuild", "-version"}).output, "Xcode 16.4\nBuild version 16F6\n");
  // Config keys change later answers only; the first version answer stays in the call record as it
  // was.
  fake.setConfig("xcodeVersion", "26.0");
  fake.setConfig("xcodeBuild", "17A324");
  EXPECT_EQ(fake.run("xcrun", {"xcodebuild", "-version"}).output, "Xcode 26.0\nBuild version 17A324\n");

  auto unknown = fake.run("xcrun", {"frobnicate", "--now"});
  // A command the tool does not answer exits 64 and echoes the tool and its arguments, so a test
  // can see what it asked for.
  EXPECT_EQ(unknown.exitStatus, 64);
  EXPECT_THAT(unknown.output, HasSubstr("does not answer: xcrun frobnicate --now"));

  const std::string cwd = fs::current_path().string();
  // Every call is recorded in order with its tool, its arguments and the working directory it ran
  // in, the unanswered call included.
  EXPECT_EQ(fake.calls(), (std::vector<FakeXcode::Call>{{"xcode-select", {"-p"}, cwd},
                                                        {"xcrun", {"xcodebuild", "-version"}, cwd},
                                                        {"xcrun", {"xcodebuild", "-version"}, cwd},
                                                        {"xcrun", {"frobnicate", "--now"}, cwd}}));
  // The filter matches the tool and a leading prefix of the arguments: both -version calls start
  // with xcodebuild and the frobnicate call does not, which gives 2.
  EXPECT_EQ(fake.calls("xcrun", {"xcodebuild"}).size(), 2u);
  // Clearing calls leaves config in place, which the noisy check below depends on, since it still
  // expects the version configured above.
  fake.clearCalls();
  EXPECT_TRUE(fake.calls().empty());

  // The "noisy" scenario prints the framework warnings some machines print before the version.
  fake.setScenario("noisy");
  // Only the fixture's text before the first "Xcode " is kept; the expected answer is that warning
  // prefix followed by the version configured above.
  const std::string sample = testing::fixtureFile("version-output/go-xcode.xcodebuild-version.xcode13.2.1-objc-warnings-first.txt");
  EXPECT_EQ(fake.run("xcrun", {"xcodebuild", "-version"}).output,
            sample.substr(0, sample.find("Xcode ")) + "Xcode 26.0\nBuild version 17A324\n");
}

// Checks the seeded simulators: simctl's JSON shape, the counts per runtime, udids unique to each
// root, and the list filters.
TEST(FakeXcodeTests, SeedsItsOwnSimulatorsInSimctlsShapes) {
  FakeXcode fake;
  auto listing = fake.run("xcrun", {"simctl", "list", "-j", "devices"});
  ASSERT_EQ(listing.exitStatus, 0);
  // Devices are keyed by runtime identifier, and each key holds an array of devices.
  const auto devices = nlohmann::json::parse(listing.output).at("devices");

  // The buckets count runtime keys, not devices; a key with ".iOS-" but another major version
  // falls into none of them.
  int iOS18OrLater = 0, iOS17 = 0, otherPlatforms = 0, unavailable = 0;
  for (const auto& [runtime, list] : devices.items()) {
    if (runtime.find(".iOS-17-") != std::string::npos) ++iOS17;
    else if (runtime.find(".iOS-18-") != std::string::npos || runtime.find(".iOS-26-") != std::string::npos) ++iOS18OrLater;
    else if (runtime.find(".iOS-") == std::string::npos) ++otherPlatforms;
    for (const auto& device : list) {
      const std::string udid = device.at("udid");
      auto parsed = UUID::parse(udid);
      ASSERT_TRUE(parsed) << udid;
      // Parsing and printing back must give the same text, so each udid is already in the
      // canonical upper-case form.
      EXPECT_EQ(parsed->uuidString(), udid);  // upper-case
      EXPECT_EQ(device.at("state"), "Shutdown");
      EXPECT_TRUE(device.at("name").is_string());
      // Across every runtime, exactly one device is marked unavailable.
      if (!device.at("isAvailable").get<bool>()) ++unavailable;
    }
  }
  EXPECT_GE(iOS18OrLater, 2);
  EXPECT_EQ(iOS17, 1);
  EXPECT_EQ(otherPlatforms, 1);
  EXPECT_EQ(unavailable, 1);

  // Another tool root has simulators of its own.
  FakeXcode other;
  // Two roots in one process share no udid, so one test's simulators cannot be mistaken for
  // another's.
  for (const auto& mine : fake.simulators()) {
    for (const auto& theirs : other.simulators()) EXPECT_NE(mine.udid, theirs.udid);
  }

  // The phone whose udid the third filter case selects.
  const auto phone = fake.simulator("iPhone 16", "iOS-18-2");
  struct Case {
    std::vector<std::string> filter;
    std::function<bool(const FakeXcode::Simulator&)> expected;
  };
  // Each filter is checked against simulators() itself: no filter lists every device, "available"
  // lists the available ones, and a udid lists that device alone.
  const std::vector<Case> cases = {
      {{}, [](auto&) { return true; }},
      {{"available"}, [](auto& s) { return s.isAvailable; }},
      {{phone.udid}, [&](auto& s) { return s.udid == phone.udid; }},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"simctl", "list", "-j", "devices"};
    // The filter words come after "devices", where simctl takes them.
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    // Sets compare membership only, so the order in which runtimes and devices are listed does not
    // matter.
    std::set<std::string> listed, expected;
    const auto answer = nlohmann::json::parse(fake.run("xcrun", args).output);
    for (const auto& [runtime, list] : answer.at("devices").items()) {
      for (const auto& device : list) listed.insert(device.at("udid"));
    }
    for (const auto& simulator : fake.simulators()) {
      if (c.expected(simulator)) expected.insert(simulator.udid);
    }
    EXPECT_EQ(listed, expected) << ::testing::PrintToString(c.filter);
  }

  // The runtimes listing is a flat array with an identifier and isAvailable per entry; exactly
  // four iOS runtimes are available.
  const auto runtimes = nlohmann::json::parse(fake.run("xcrun", {"simctl", "list", "-j", "runtimes"}).output).at("runtimes");
  int availableIOS = 0;
  for (const auto& runtime : runtimes) {
    const std::string identifier = runtime.at("identifier");
    if (identifier.find(".iOS-") != std::string::npos && runtime.at("isAvailable").get<bool>()) ++availableIOS;
  }
  EXPECT_EQ(availableIOS, 4);
}

// Checks that fail and answer override matching calls, that other calls keep their default, and
// that clearFaults restores the defaults.
TEST(FakeXcodeTests, FaultSwitchesReplaceTheAnswerOfMatchingCalls) {
  FakeXcode fake;
  // The fault matches xcrun calls whose arguments begin with xcodebuild -list, so the longer -list
  // -json call below is caught; each output line gets its own newline and the status becomes 74.
  fake.fail("xcrun", {"xcodebuild", "-list"}, {"xcodebuild: error: broken", "second line"}, 74);
  // answer replaces only the output and keeps status 0; the trailing spaces on the line are
  // printed as given.
  fake.answer("xcode-select", {"-p"}, {"/Applications/Xcode-beta.app/Contents/Developer  "});
  const fs::path project = FakeXcode::fixtureProject("SyncUps") / "SyncUps.xcodeproj";

  struct Case {
    std::string tool;
    std::vector<std::string> args;
    int exitStatus;
    std::string output;
  };
  // The third case shares the tool and first argument with the fault but lacks -list, so it still
  // gets the default version answer.
  const std::vector<Case> cases = {
      {"xcrun", {"xcodebuild", "-list", "-json", "-project", project.string()}, 74, "xcodebuild: error: broken\nsecond line\n"},
      {"xcode-select", {"-p"}, 0, "/Applications/Xcode-beta.app/Contents/Developer  \n"},
      {"xcrun", {"xcodebuild", "-version"}, 0, "Xcode 16.4\nBuild version 16F6\n"},  // leading args differ
  };
  for (const auto& c : cases) {
    auto run = fake.run(c.tool, c.args);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.tool << " " << ::testing::PrintToString(c.args);
    EXPECT_EQ(run.output, c.output) << c.tool << " " << ::testing::PrintToString(c.args);
  }
  // Calls answered by a fault or an answer are recorded like any other, three here.
  EXPECT_EQ(fake.calls().size(), cases.size());  // failed calls are recorded too

  // clearFaults also removes the output set with answer(), so xcode-select is back to the default
  // folder.
  fake.clearFaults();
  EXPECT_EQ(fake.run("xcode-select", {"-p"}).output, "/Applications/Xcode.app/Contents/Developer\n");
}

// Checks the -list -json answers for a project and a workspace, the noisy and waiting scenarios,
// and a missing project.
TEST(FakeXcodeTests, ListsProjectsAndWorkspacesInXcodebuildsShape) {
  FakeXcode fake;
  auto project = fake.run("xcrun", {"xcodebuild", "-list", "-json", "-project",
                                    (FakeXcode::fixtureProject("SyncUps") / "SyncUps.xcodeproj").string()});
  ASSERT_EQ(project.exitStatus, 0);
  // The raw text keeps xcodebuild's space before the colon, which a parse-and-compare alone would
  // not check.
  EXPECT_THAT(project.output, HasSubstr("\"project\" : {"));
  // Parsed, a project listing has configurations, name, schemes and targets under "project".
  EXPECT_EQ(nlohmann::json::parse(project.output),
            nlohmann::json::parse(R"({"project": {"configurations": ["Debug", "Release"], "name": "SyncUps",
                                     "schemes": ["SyncUps"], "targets": ["SyncUps", "SyncUpsWidget"]}})"));

  auto workspace = fake.run("xcrun", {"xcodebuild", "-list", "-json", "-workspace",
                                      (FakeXcode::fixtureProject("Runner") / "Runner.xcworkspace").string()});
  ASSERT_EQ(workspace.exitStatus, 0);
  // A workspace listing has only a name and its schemes, under "workspace".
  EXPECT_EQ(nlohmann::json::parse(workspace.output),
            nlohmann::json::parse(R"({"workspace": {"name": "Runner", "schemes": ["Runner"]}})"));

  // Text before the JSON, as some machines print it; the JSON after it is unchanged.
  fake.setScenario("noisy");
  // The same project listing, read again under the noisy scenario.
  auto noisy = fake.run("xcrun", {"xcodebuild", "-list", "-json", "-project",
                                  (FakeXcode::fixtureProject("SyncUps") / "SyncUps.xcodeproj").string()});
  EXPECT_TRUE(noisy.output.starts_with("objc[82434]: Class AMSupportURLConnectionDelegate")) << noisy.output;
  // Everything after the newline before the opening brace equals the quiet listing exactly, so a
  // client must skip the leading text to find the JSON.
  EXPECT_EQ(noisy.output.substr(noisy.output.find("\n{") + 1), project.output);

  // xcodebuild's own line after the JSON, when its build service is slow to start.
  fake.setScenario("waiting");
  auto waiting = fake.run("xcrun", {"xcodebuild", "-list", "-json", "-project",
                                    (FakeXcode::fixtureProject("SyncUps") / "SyncUps.xcodeproj").string()});
  // The waiting scenario appends one line after the JSON, so a client that parses everything to
  // the end of the output fails.
  EXPECT_EQ(waiting.output, project.output + "build session not created after 15 seconds - still waiting\n");

  auto missing = fake.run("xcrun", {"xcodebuild", "-list", "-json", "-project", "/nowhere/Gone.xcodeproj"});
  // A project path that does not exist exits 66 with the message naming that path.
  EXPECT_EQ(missing.exitStatus, 66);
  EXPECT_EQ(missing.output, "xcodebuild: error: '/nowhere/Gone.xcodeproj' does not exist.\n");
}

// A workspace with library, framework, package and test schemes: listed in xcodebuild's order, each scheme with
// its own targets, a static library before the app that links it.
TEST(FakeXcodeTests, AWorkspaceSchemeShowsItsOwnTargetsInBuildOrder) {
  // The Transitive fixture workspace, listed and then read scheme by scheme.
  FakeXcode fake;
  const std::string workspace = (FakeXcode::fixtureProject("Transitive") / "Transitive.xcworkspace").string();
  auto listing = fake.run("xcrun", {"xcodebuild", "-list", "-json", "-workspace", workspace});
  ASSERT_EQ(listing.exitStatus, 0) << listing.output;
  // The schemes come in byte order of their names: Kit-Package sorts before KitTests because '-'
  // sorts before 'T'.
  EXPECT_EQ(nlohmann::json::parse(listing.output).at("workspace").at("schemes"),
            nlohmann::json({"A", "App", "AppTests", "B", "Kit", "Kit-Package", "KitTests", "Transitive-Workspace"}));

  // Returns one "target product" string per settings entry, in the order the settings list them.
  auto targetsOf = [&](const std::string& scheme) {
    auto run = fake.run("xcrun", {"xcodebuild", "-showBuildSettings", "-json", "-workspace", workspace, "-scheme", scheme,
                                  "-destination", "generic/platform=iOS Simulator"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    std::vector<std::string> names;
    for (const auto& entry : nlohmann::json::parse(run.output))
      names.push_back(entry.at("target").get<std::string>() + " " + entry.at("buildSettings").at("FULL_PRODUCT_NAME").get<std::string>());
    return names;
  };
  // The workspace scheme covers both libraries, their tests and the app, with libA.a listed before
  // App.app, which links it.
  EXPECT_EQ(targetsOf("Transitive-Workspace"), (std::vector<std::string>{"A libA.a", "ATests ATests.xctest", "App App.app",
                                                                         "AppTests AppTests.xctest", "B libB.a", "BTests BTests.xctest"}));
  // Scheme A shows only its own library and that library's tests, nothing from the app or B.
  EXPECT_EQ(targetsOf("A"), (std::vector<std::string>{"A libA.a", "ATests ATests.xctest"}));
  EXPECT_EQ(targetsOf("Kit-Package"), (std::vector<std::string>{"Kit Kit.framework", "KitTests KitTests.xctest"}));

  // A library has no bundle: no wrapper, its archive is the product.
  auto settings = fake.run("xcrun", {"xcodebuild", "-showBuildSettings", "-json", "-workspace", workspace, "-scheme", "A"});
  // The settings call without a destination still answers; its first entry is library A.
  const auto library = nlohmann::json::parse(settings.output).at(0).at("buildSettings");
  EXPECT_EQ(library.at("PRODUCT_TYPE"), "com.apple.product-type.library.static");
  EXPECT_EQ(library.at("EXECUTABLE_PATH"), "libA.a");
  // Only bundle products carry a wrapper name; the static library's executable path is the archive
  // file itself.
  EXPECT_FALSE(library.contains("WRAPPER_NAME"));
  // The build writes its product into the TARGET_BUILD_DIR read from the settings above.
  ASSERT_EQ(fake.run("xcrun", {"xcodebuild", "build", "-workspace", workspace, "-scheme", "A", "-quiet"}).exitStatus, 0);
  const fs::path products = library.at("TARGET_BUILD_DIR").get<std::string>();
  // The library file holds only the ar archive header.
  EXPECT_EQ(readFile(products / "libA.a"), "!<arch>\n");
  EXPECT_FALSE(fs::exists(products / "App.app"));  // not of this scheme

  // xctrace lists the Apple TV among the devices, as real output does; xcodebuild offers it to no iOS scheme.
  std::string appleTV;
  // world() gives the root's state as JSON; each physicalDevices entry carries a platform and an
  // identifier.
  const nlohmann::json world = fake.world();
  for (const auto& device : world.at("physicalDevices"))
    if (device.at("platform") == "tvOS") appleTV = device.at("identifier").get<std::string>();
  // The tvOS device must be found, with a 40-character identifier, before the listing is searched
  // for it.
  ASSERT_EQ(appleTV.size(), 40u);
  const auto devices = fake.run("xcrun", {"xctrace", "list", "devices"}).output;
  // The device appears on a line of its own with name, OS version and identifier, before the
  // offline section begins.
  const auto line = devices.find("\nAnna\u2019s Apple TV (18.2) (" + appleTV + ")\n");
  EXPECT_NE(line, std::string::npos) << devices;
  EXPECT_LT(line, devices.find("== Devices Offline =="));
  // Picking the tvOS device by id for the iOS app scheme exits 70, the same status as the refused
  // destinations below.
  EXPECT_EQ(fake.run("xcrun", {"xcodebuild", "build", "-workspace", workspace, "-scheme", "App", "-destination", "id=" + appleTV})
                .exitStatus,
            70);
}

// Checks that a build prints the scenario's log and writes the product at the path its settings
// name.
TEST(FakeXcodeTests, BuildReplaysTheScenarioLogAndWritesTheProductItsSettingsName) {
  const fs::path project = FakeXcode::fixtureProject("SyncUps");
  {
    FakeXcode fake;
    const std::string destination = "id=" + fake.simulator("iPhone 16 Pro").udid;
    // A successful build prints exactly the fixture's clean-build log.
    auto build = fake.run("xcrun", buildArgs(project, destination));
    EXPECT_EQ(build.exitStatus, 0);
    EXPECT_EQ(build.output, readFile(project / "logs/clean-build.log"));

    const auto settings = settingsOf(fake, project, destination);
    // Two settings entries; the first is the app target with its bundle identifier, version and
    // source root.
    ASSERT_EQ(settings.size(), 2u);
    const auto& app = settings[0].at("buildSettings");
    EXPECT_EQ(settings[0].at("target"), "SyncUps");
    EXPECT_EQ(app.at("PRODUCT_BUNDLE_IDENTIFIER"), "co.pointfree.SyncUps");
    EXPECT_EQ(app.at("MARKETING_VERSION"), "1.0");
    EXPECT_EQ(app.at("SRCROOT"), project.string());
    // The app path is TARGET_BUILD_DIR joined with FULL_PRODUCT_NAME; it lies under DerivedData in
    // this root's own home, in a folder named after the project and a dash.
    const fs::path appPath = fs::path(app.at("TARGET_BUILD_DIR").get<std::string>()) / app.at("FULL_PRODUCT_NAME").get<std::string>();
    EXPECT_TRUE(appPath.string().starts_with((fake.home() / "Library/Developer/Xcode/DerivedData/SyncUps-").string())) << appPath;
    // The build also lays down the widget extension inside the app's PlugIns and the entitlements
    // file in the target's temp folder.
    EXPECT_TRUE(fs::exists(appPath / "PlugIns/SyncUpsWidget.appex/Info.plist"));
    EXPECT_TRUE(fs::exists(fs::path(app.at("TARGET_TEMP_DIR").get<std::string>()) / "SyncUps.app-Simulated.xcent"));
    // PlistBuddy reads the built Info.plist, so the product's keys can be checked against its
    // settings.
    auto identifier = fake.run("PlistBuddy", {"-c", "Print :CFBundleIdentifier", (appPath / "Info.plist").string()});
    EXPECT_EQ(identifier.output, "co.pointfree.SyncUps\n");
    auto extensionPoint = fake.run("PlistBuddy", {"-c", "Print :NSExtension:NSExtensionPointIdentifier",
                                                  (appPath / "PlugIns/SyncUpsWidget.appex/Info.plist").string()});
    EXPECT_EQ(extensionPoint.output, "com.apple.widgetkit-extension\n");
  }
  {
    FakeXcode fake;
    // Under the errors scenario the build exits 65, prints the errors log and creates no
    // DerivedData folder at all.
    fake.setScenario("errors");
    auto build = fake.run("xcrun", buildArgs(project, "generic/platform=iOS Simulator"));
    EXPECT_EQ(build.exitStatus, 65);
    EXPECT_EQ(build.output, readFile(project / "logs/errors-and-warnings.log"));
    EXPECT_FALSE(fs::exists(fake.home() / "Library/Developer/Xcode/DerivedData"));
  }
}

// xcodebuild refuses a destination it cannot find before doing anything, and prints no JSON.
TEST(FakeXcodeTests, ADestinationThatNamesNothingFailsAsXcodebuildDoes) {
  // One root shared by every destination case, the Mac project copy and the Catalyst reads.
  FakeXcode fake;
  const fs::path project = FakeXcode::fixtureProject("SyncUps");
  const std::string container = (project / "SyncUps.xcodeproj").string();
  // This simulator is deleted through simctl first, so its udid then names nothing.
  const std::string deleted = fake.simulator("iPhone 15").udid;
  ASSERT_EQ(fake.run("xcrun", {"simctl", "delete", deleted}).exitStatus, 0);
  const std::string unavailable = fake.simulator("iPhone 14").udid;  // its runtime is gone
  const std::string watch = fake.simulator("Apple Watch Series 10 (46mm)").udid;
  // The first physical device, which is a valid destination for the iOS scheme.
  const std::string iPhone = fake.world().at("physicalDevices").at(0).at("identifier");
  // Builds the settings-read arguments for one destination.
  auto settings = [&](const std::string& destination) {
    return std::vector<std::string>{"xcodebuild", "-showBuildSettings", "-json", "-project", container,
                                    "-scheme", "SyncUps", "-destination", destination};
  };
  // The settings error carries a prefix the build error lacks; both are followed by the same
  // "Unable to find" text.
  const std::string settingsError = "xcodebuild: error: Could not configure request to show build settings: ";
  const std::string buildError = "xcodebuild: error: ";
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
    // The destination as the error echoes it back: each key:value pair in braces, with a generic/
    // prefix written as generic:1.
    std::string specifier;
  };
  // For example "platform=iOS Simulator,id=X" is echoed as "{ platform:iOS Simulator, id:X }":
  // each '=' becomes ':' and each comma ', '; rows with an empty error must succeed.
  const std::vector<Case> cases = {
      {settings("id=" + deleted), settingsError, "{ id:" + deleted + " }"},
      {settings("id=" + unavailable), settingsError, "{ id:" + unavailable + " }"},
      {settings("id=" + watch), settingsError, "{ id:" + watch + " }"},
      {settings("platform=macOS"), settingsError, "{ platform:macOS }"},
      {buildArgs(project, "id=" + deleted), buildError, "{ id:" + deleted + " }"},
      {buildArgs(project, "platform=iOS Simulator,id=" + deleted), buildError, "{ platform:iOS Simulator, id:" + deleted + " }"},
      {{"xcodebuild", "archive", "-project", container, "-scheme", "SyncUps", "-destination", "platform=macOS"},
       buildError, "{ platform:macOS }"},
      {{"xcodebuild", "archive", "-project", container, "-scheme", "SyncUps", "-destination", "generic/platform=macOS"},
       buildError, "{ generic:1, platform:macOS }"},
      {settings("id=" + fake.simulator("iPhone 16 Pro").udid), "", ""},
      {settings("id=" + iPhone), "", ""},
      {settings("generic/platform=iOS Simulator"), "", ""},
      {buildArgs(project, "generic/platform=iOS"), "", ""},
  };
  for (const auto& c : cases) {
    // Traces each case by its destination, the last argument in every row.
    SCOPED_TRACE(c.args.back());
    auto run = fake.run("xcrun", c.args);
    if (c.error.empty()) {
      EXPECT_EQ(run.exitStatus, 0) << run.output;
      continue;
    }
    // Every refusal exits 70, mentions the error result bundle and lists the scheme's available
    // destinations, starting right after the echoed specifier.
    EXPECT_EQ(run.exitStatus, 70);
    EXPECT_THAT(run.output, HasSubstr("] Writing error result bundle to "));
    EXPECT_THAT(run.output, HasSubstr(c.error + "Unable to find a destination matching the provided destination specifier:\n\t\t" +
                                      c.specifier + "\n\n\tAvailable destinations for the \"SyncUps\" scheme:\n\t\t{ "));
    // iPhone 16 Pro is offered in every refusal's list of available destinations.
    EXPECT_THAT(run.output, HasSubstr("name:iPhone 16 Pro }"));
    // The deleted id followed by a comma would be its entry in the available list; the echoed
    // specifier closes with " }", so it does not match this.
    EXPECT_THAT(run.output, Not(HasSubstr("id:" + deleted + ",")));
    // A refused settings read prints no settings JSON at all.
    EXPECT_THAT(run.output, Not(HasSubstr("\"buildSettings\"")));
  }
  // Nothing was built for the refused calls.
  EXPECT_FALSE(fs::exists(fake.home() / "Library/Developer/Xcode/Archives"));

  // A project with a Mac target builds for this Mac.
  const fs::path copy = fake.copyProject("SyncUps");
  // The copy's fake-xcode.json sets the project's platforms; adding macOS there gives it a Mac
  // target without touching the shared fixture.
  auto scenario = nlohmann::json::parse(readFile(copy / "fake-xcode.json"));
  scenario["platforms"] = {"iOS", "macOS"};
  // The temporary stream is flushed and closed at the end of this statement, before the next run
  // reads the file.
  std::ofstream(copy / "fake-xcode.json") << scenario.dump();
  auto mac = fake.run("xcrun", buildArgs(copy, "platform=macOS"));
  EXPECT_EQ(mac.exitStatus, 0) << mac.output;
  // The same copy read for the Mac reports the macosx platform.
  EXPECT_EQ(settingsOf(fake, copy, "platform=macOS")[0].at("buildSettings").at("PLATFORM_NAME"), "macosx");

  // Without a destination xcodebuild says it takes the first it can, and for such a project that is this Mac.
  const fs::path archives = fake.home() / "Library/Developer/Xcode/Archives/2025-01-01";
  // Archives the copy under the given name, adding destination arguments only when some are given.
  auto archive = [&](const std::string& name, std::vector<std::string> destination) {
    std::vector<std::string> args{"xcodebuild", "archive", "-project", (copy / "SyncUps.xcodeproj").string(), "-archivePath",
                                  (archives / name).string(), "-quiet", "-scheme", "SyncUps"};
    args.insert(args.end(), destination.begin(), destination.end());
    return fake.run("xcrun", args);
  };
  auto first = archive("First.xcarchive", {});
  EXPECT_EQ(first.exitStatus, 0) << first.output;
  // With no destination the warning names the Mac as the first match and then lists the others,
  // the generic iOS device among them.
  EXPECT_THAT(first.output, HasSubstr("--- xcodebuild: WARNING: Using the first of multiple matching destinations:\n"
                                      "{ platform:macOS, arch:arm64, id:00006000-0010000000000001, name:My Mac }\n"));
  EXPECT_THAT(first.output, HasSubstr("\n{ platform:iOS, id:dvtdevice-DVTiPhonePlaceholder-iphoneos:placeholder, name:Any iOS Device }\n"));
  // A Mac archive keeps Info.plist under Contents, while the iOS archive below has it at the top
  // of the bundle.
  EXPECT_TRUE(fs::exists(archives / "First.xcarchive/Products/Applications/SyncUps.app/Contents/Info.plist"));
  auto phone = archive("Phone.xcarchive", {"-destination", "generic/platform=iOS"});
  EXPECT_EQ(phone.exitStatus, 0) << phone.output;
  // An explicit destination gives no warning about multiple matches.
  EXPECT_THAT(phone.output, Not(HasSubstr("WARNING")));
  EXPECT_TRUE(fs::exists(archives / "Phone.xcarchive/Products/Applications/SyncUps.app/Info.plist"));

  // An iOS app built for the Mac with Mac Catalyst: its Mac destinations carry the variant, so the generic Mac
  // needs it; the named platform finds the Mac and builds with Catalyst's settings.
  fake.setScenario("catalyst");
  // The scenario is set on the root but read from the unchanged fixture, an iOS-only project, so
  // platform=macOS resolves to Catalyst settings.
  const auto catalyst = settingsOf(fake, project, "platform=macOS")[0].at("buildSettings");
  EXPECT_EQ(catalyst.at("PLATFORM_NAME"), "macosx");
  EXPECT_EQ(catalyst.at("IS_MACCATALYST"), "YES");
  // The same project read for a generic iOS device is not built with Catalyst.
  EXPECT_EQ(settingsOf(fake, project, "generic/platform=iOS")[0].at("buildSettings").at("IS_MACCATALYST"), "NO");
  const std::vector<std::string> genericMac{"xcodebuild", "archive", "-project", container, "-scheme", "SyncUps",
                                            "-archivePath", (archives / "Catalyst.xcarchive").string(), "-destination",
                                            "generic/platform=macOS"};
  // generic/platform=macOS without a variant is refused, because every Mac destination listed
  // carries the Catalyst variant, the machine and Any Mac alike.
  auto refused = fake.run("xcrun", genericMac);
  EXPECT_EQ(refused.exitStatus, 70);
  EXPECT_THAT(refused.output, HasSubstr("destination specifier:\n\t\t{ generic:1, platform:macOS }\n"));
  EXPECT_THAT(refused.output, HasSubstr("\n\t\t{ platform:macOS, arch:arm64, variant:Mac Catalyst, id:00006000-0010000000000001, name:My Mac }\n"));
  EXPECT_THAT(refused.output, HasSubstr("\n\t\t{ platform:macOS, variant:Mac Catalyst, name:Any Mac }\n"));
  auto withVariant = genericMac;
  // Adding the variant to the last argument, the destination, makes the generic Mac match; the
  // archive then has the Mac bundle layout.
  withVariant.back() += ",variant=Mac Catalyst";
  auto archived = fake.run("xcrun", withVariant);
  EXPECT_EQ(archived.exitStatus, 0) << archived.output;
  EXPECT_TRUE(fs::exists(archives / "Catalyst.xcarchive/Products/Applications/SyncUps.app/Contents/Info.plist"));
  // A Mac app has no Catalyst variant.
  fake.setScenario("");
  // Back in the default scenario the copy's Mac target is a plain Mac one, so asking for the
  // Catalyst variant of macOS is refused with 70.
  EXPECT_EQ(fake.run("xcrun", {"xcodebuild", "-showBuildSettings", "-json", "-project", (copy / "SyncUps.xcodeproj").string(),
                               "-scheme", "SyncUps", "-destination", "platform=macOS,variant=Mac Catalyst"})
                .exitStatus,
            70);
}

// A Mac-only project lists no iOS destination and refuses every one, as xcodebuild does; read without a destination
// its settings are the Mac's, the only platform it builds for.
TEST(FakeXcodeTests, AProjectWithoutAnIOSTargetRefusesEveryIOSDestination) {
  // The macOnly scenario on the shared fixture makes it a project with a Mac target and no iOS
  // one.
  FakeXcode fake;
  fake.setScenario("macOnly");
  const fs::path project = FakeXcode::fixtureProject("SyncUps");
  const std::string container = (project / "SyncUps.xcodeproj").string();
  // No destination yet; each loop pass appends one.
  const std::vector<std::string> settings{"xcodebuild", "-showBuildSettings", "-json", "-project", container, "-scheme", "SyncUps"};
  const std::string iPhone = fake.world().at("physicalDevices").at(0).at("identifier");
  // Every iOS form is tried: generic device, generic simulator, a simulator by name, one by udid,
  // and a physical device by id.
  for (const std::string& destination :
       std::vector<std::string>{"generic/platform=iOS", "generic/platform=iOS Simulator", "platform=iOS Simulator,name=iPhone 16 Pro",
                                "id=" + fake.simulator("iPhone 16 Pro").udid, "id=" + iPhone}) {
    SCOPED_TRACE(destination);
    auto args = settings;
    args.insert(args.end(), {"-destination", destination});
    auto run = fake.run("xcrun", args);
    EXPECT_EQ(run.exitStatus, 70);
    // The available list ends with exactly the Mac and Any Mac, so no iOS destination is offered.
    EXPECT_THAT(run.output, ::testing::EndsWith("Available destinations for the \"SyncUps\" scheme:\n"
                                                "\t\t{ platform:macOS, arch:arm64, id:00006000-0010000000000001, name:My Mac }\n"
                                                "\t\t{ platform:macOS, name:Any Mac }\n"));
  }
  // Without a destination the Mac-only project reads as macosx, as it does with the generic Mac
  // destination.
  auto alone = fake.run("xcrun", settings);
  ASSERT_EQ(alone.exitStatus, 0) << alone.output;
  EXPECT_EQ(nlohmann::json::parse(alone.output)[0].at("buildSettings").at("PLATFORM_NAME"), "macosx");
  EXPECT_EQ(settingsOf(fake, project, "generic/platform=macOS")[0].at("buildSettings").at("PLATFORM_NAME"), "macosx");
}

// Read without a destination, the settings are those of the first destination xcodebuild lists, the one its builds
// take: the Mac when the project has a Mac target, a Mac Catalyst one included, else iOS. Whatever the read, they
// name the platforms the target builds for.
TEST(FakeXcodeTests, SettingsReadWithoutADestinationAreTheFirstDestinations) {
  // One row per scenario: the expected PLATFORM_NAME, IS_MACCATALYST, SUPPORTED_PLATFORMS and
  // SUPPORTS_MACCATALYST read without a destination.
  struct Case {
    const char* scenario;
    const char* platformName;
    const char* isMacCatalyst;
    const char* supportedPlatforms;
    const char* supportsMacCatalyst;
  };
  // The default reads as device iOS; macOnly, multiplatform and catalyst all read as macosx, but
  // only catalyst sets both Catalyst flags, and its supported platforms stay the iOS pair.
  const std::vector<Case> cases = {
      {"", "iphoneos", "NO", "iphoneos iphonesimulator", "NO"},
      {"macOnly", "macosx", "NO", "macosx", "NO"},
      {"multiplatform", "macosx", "NO", "iphoneos iphonesimulator macosx", "NO"},
      {"catalyst", "macosx", "YES", "iphoneos iphonesimulator", "YES"},
  };
  // One root serves every row; each setScenario replaces the one before it.
  FakeXcode fake;
  const fs::path project = FakeXcode::fixtureProject("SyncUps");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    fake.setScenario(c.scenario);
    auto run = fake.run("xcrun", {"xcodebuild", "-showBuildSettings", "-json", "-project",
                                  (project / "SyncUps.xcodeproj").string(), "-scheme", "SyncUps"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const auto settings = nlohmann::json::parse(run.output)[0].at("buildSettings");
    // value() with an empty default makes a missing key compare as empty, so its absence fails the
    // check instead of throwing.
    EXPECT_EQ(settings.value("PLATFORM_NAME", ""), c.platformName);
    EXPECT_EQ(settings.value("IS_MACCATALYST", ""), c.isMacCatalyst);
    EXPECT_EQ(settings.value("SUPPORTED_PLATFORMS", ""), c.supportedPlatforms);
    EXPECT_EQ(settings.value("SUPPORTS_MACCATALYST", ""), c.supportsMacCatalyst);
  }
  fake.setScenario("multiplatform");
  // An explicit iOS destination on the multiplatform project gives iphoneos, while
  // SUPPORTED_PLATFORMS still names all three platforms.
  const auto phone = settingsOf(fake, project, "generic/platform=iOS")[0].at("buildSettings");
  EXPECT_EQ(phone.at("PLATFORM_NAME"), "iphoneos");
  EXPECT_EQ(phone.value("SUPPORTED_PLATFORMS", ""), "iphoneos iphonesimulator macosx");
}

TEST(FakeXcodeTests, ArchiveCleanAndResolveAnswerByScenario) {
  FakeXcode fake;
  // A copy, because this test adds a workspace inside the project bundle and leaves build data and
  // pins for it.
  const fs::path project = fake.copyProject("SyncUps");
  const std::string container = (project / "SyncUps.xcodeproj").string();
  const fs::path archive = fake.home() / "Library/Developer/Xcode/Archives/2025-01-01/SyncUps.xcarchive";
  // Archives through the workspace inside the .xcodeproj bundle, the path a project opened in
  // Xcode has.
  const std::vector<std::string> archiveArgs{"xcodebuild", "archive", "-workspace", container + "/project.xcworkspace", "-archivePath",
                                             archive.string(), "-allowProvisioningUpdates", "-skipMacroValidation", "-quiet",
                                             "-destination", "generic/platform=iOS", "-scheme", "SyncUps"};
  // A project Xcode never opened has no workspace inside.
  auto notThere = fake.run("xcrun", archiveArgs);
  // The missing inner workspace exits 66 with its path, and nothing is built.
  EXPECT_EQ(notThere.exitStatus, 66);
  EXPECT_EQ(notThere.output, "xcodebuild: error: '" + container + "/project.xcworkspace' does not exist.\n");
  EXPECT_FALSE(fs::exists(fake.home() / "Library/Developer/Xcode/DerivedData"));

  // Creates the inner workspace in the copy, so the same call now succeeds.
  FakeXcode::addInnerWorkspace(container);
  auto archived = fake.run("xcrun", archiveArgs);
  EXPECT_EQ(archived.exitStatus, 0) << archived.output;
  // The archive's Info.plist records the app path relative to the archive, and the app is found
  // there.
  EXPECT_EQ(fake.run("PlistBuddy", {"-c", "Print :ApplicationProperties:ApplicationPath", (archive / "Info.plist").string()}).output,
            "Applications/SyncUps.app\n");
  EXPECT_TRUE(fs::exists(archive / "Products/Applications/SyncUps.app/Info.plist"));
  // Built through the bundle's inner workspace, the build data still names the project it belongs to.
  const auto infoPlist = fs::directory_iterator(fake.home() / "Library/Developer/Xcode/DerivedData")->path() / "info.plist";
  // WorkspacePath names the .xcodeproj, not the inner workspace the archive call named.
  EXPECT_EQ(fake.run("PlistBuddy", {"-c", "Print :WorkspacePath", infoPlist.string()}).output, container + "\n");

  struct Case {
    std::string scenario;
    std::vector<std::string> args;
    int exitStatus;
  };
  // Clean and resolve succeed in the clean scenario; in packagesFail both exit 74 with the package
  // resolution error, clean included.
  const std::vector<Case> cases = {
      {"clean", {"xcodebuild", "-resolvePackageDependencies", "-project", container}, 0},
      {"clean", {"xcodebuild", "clean", "-project", container, "-scheme", "SyncUps"}, 0},
      {"packagesFail", {"xcodebuild", "-resolvePackageDependencies", "-project", container}, 74},
      {"packagesFail", {"xcodebuild", "clean", "-project", container}, 74},
  };
  for (const auto& c : cases) {
    // Each row sets its own scenario; the call after the loop puts back the default.
    fake.setScenario(c.scenario);
    auto run = fake.run("xcrun", c.args);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.scenario << " " << c.args[1];
    if (c.exitStatus != 0) {
      EXPECT_THAT(run.output, HasSubstr("xcodebuild: error: Could not resolve package dependencies:"));
    }
  }
  fake.setScenario("");
  // A workspace's packages resolve for one of its schemes, or not at all.
  const std::string workspace = (FakeXcode::fixtureProject("Runner") / "Runner.xcworkspace").string();
  // A workspace needs -scheme to resolve; without one it exits 64 with xcodebuild's usage error.
  auto noScheme = fake.run("xcrun", {"xcodebuild", "-resolvePackageDependencies", "-workspace", workspace});
  EXPECT_EQ(noScheme.exitStatus, 64);
  EXPECT_EQ(noScheme.output, "xcodebuild: error: If you specify a workspace then you must also specify a scheme. Use -list to "
                             "see the schemes in this workspace.\n");
  // With a scheme the workspace has, resolving succeeds.
  EXPECT_EQ(fake.run("xcrun", {"xcodebuild", "-resolvePackageDependencies", "-workspace", workspace, "-scheme", "Runner"}).exitStatus, 0);
  // An empty name is a scheme the workspace lacks; cleaning a workspace needs a scheme too.
  auto emptyScheme = fake.run("xcrun", {"xcodebuild", "-resolvePackageDependencies", "-workspace", workspace, "-scheme", ""});
  // An empty -scheme counts as a name, not as absent: it exits 65 with the empty name quoted.
  EXPECT_EQ(emptyScheme.exitStatus, 65);
  EXPECT_EQ(emptyScheme.output, "xcodebuild: error: The workspace named \"Runner\" does not contain a scheme named \"\". The "
                                "\"-list\" option can be used to find the names of the schemes in the workspace.\n");
  // Cleaning a workspace without a scheme prints the same text as resolving without one.
  EXPECT_EQ(fake.run("xcrun", {"xcodebuild", "clean", "-workspace", workspace}).output, noScheme.output);
  // A scheme the project lacks also exits 65.
  EXPECT_EQ(fake.run("xcrun", {"xcodebuild", "-resolvePackageDependencies", "-project", container, "-scheme", "Renamed"}).exitStatus, 65);
  // What a successful resolve leaves: the project's pins beside its build data, where Xcode keeps them.
  const auto settings = settingsOf(fake, project, "generic/platform=iOS Simulator");
  // BUILD_DIR lies two levels below the project's build data folder, which the two parent_path
  // calls reach.
  const fs::path derivedData = fs::path(settings[0].at("buildSettings").at("BUILD_DIR").get<std::string>()).parent_path().parent_path();
  // A successful resolve has copied the pins from the project's inner workspace into
  // SourcePackages there, byte for byte.
  EXPECT_EQ(readFile(derivedData / "SourcePackages/Package.resolved"),
            readFile(project / "SyncUps.xcodeproj/project.xcworkspace/xcshareddata/swiftpm/Package.resolved"));
}

// Xcode's custom DerivedData location, which `defaults` reads and writes, is where builds leave their data: an
// absolute folder, or one relative to the folder holding the project.
TEST(FakeXcodeTests, BuildDataGoesWhereXcodesLocationSettingSays) {
  // One root and one project copy for the whole sequence of settings, since each step depends on
  // the one before.
  FakeXcode fake;
  const fs::path project = fake.copyProject("SyncUps");
  // The Xcode defaults domain and key that every defaults call below reads, writes or deletes.
  const std::vector<std::string> key{"com.apple.dt.Xcode", "IDECustomDerivedDataLocation"};
  // Runs defaults with the verb, the domain and the key, then any extra arguments, as in write
  // with -string and a path.
  auto defaults = [&](const std::string& verb, std::vector<std::string> more = {}) {
    std::vector<std::string> args{verb, key[0], key[1]};
    args.insert(args.end(), more.begin(), more.end());
    return fake.run("defaults", args);
  };
  // Builds first, then reads BUILD_DIR, so each check sees where the latest setting sent the
  // build.
  auto buildDirectory = [&] {
    EXPECT_EQ(fake.run("xcrun", buildArgs(project, "generic/platform=iOS Simulator")).exitStatus, 0);
    return fs::path(settingsOf(fake, project, "generic/platform=iOS Simulator")[0].at("buildSettings").at("BUILD_DIR").get<std::string>());
  };

  auto unset = defaults("read");
  // While unset, read exits 1 and reports that the pair does not exist; builds then use the home's
  // default DerivedData.
  EXPECT_EQ(unset.exitStatus, 1);
  EXPECT_THAT(unset.output, HasSubstr("] \nThe domain/default pair of (com.apple.dt.Xcode, IDECustomDerivedDataLocation) does not exist\n"));
  EXPECT_TRUE(buildDirectory().string().starts_with((fake.home() / "Library/Developer/Xcode/DerivedData/SyncUps-").string()));

  const fs::path custom = fake.home() / "Builds";
  // An absolute folder written with -string reads back with a newline, and builds go under it in a
  // folder named after the project.
  EXPECT_EQ(defaults("write", {"-string", custom.string()}).exitStatus, 0);
  EXPECT_EQ(defaults("read").output, custom.string() + "\n");
  EXPECT_TRUE(buildDirectory().string().starts_with((custom / "SyncUps-").string()));

  // A bare relative value resolves against the folder holding the project, here the copy, and the
  // app lands in Debug-iphonesimulator below it.
  EXPECT_EQ(defaults("write", {"DerivedData"}).exitStatus, 0);
  const fs::path relative = buildDirectory();
  EXPECT_TRUE(relative.string().starts_with((project / "DerivedData/SyncUps-").string())) << relative;
  EXPECT_TRUE(fs::is_directory(relative / "Debug-iphonesimulator/SyncUps.app"));

  // Deleting clears the setting so read exits 1; deleting it again, when already unset, also exits
  // 1.
  EXPECT_EQ(defaults("delete").exitStatus, 0);
  EXPECT_EQ(defaults("read").exitStatus, 1);
  EXPECT_EQ(defaults("delete").exitStatus, 1);
}

// For each case, a fresh root starts a tool in the background, stops it with SIGTERM and checks it
// died of that signal and cleaned up.
TEST(FakeXcodeTests, StopSignalEndsALongBuildOrAHangAtOnce) {
  struct Case {
    std::string name;
    std::function<void(FakeXcode&)> setUp;
    std::vector<std::string> args;
  };
  const fs::path project = FakeXcode::fixtureProject("SyncUps");
  // The long scenario keeps a build running; hang makes a matching simctl boot print "booting" and
  // wait until it is signalled.
  const std::vector<Case> cases = {
      {"long build", [](FakeXcode& fake) { fake.setScenario("long"); }, buildArgs(project, "generic/platform=iOS Simulator")},
      {"hang", [](FakeXcode& fake) { fake.hang("xcrun", {"simctl", "boot"}, {"booting"}); }, {"simctl", "boot", "X"}},
  };
  for (const auto& c : cases) {
    FakeXcode fake;
    c.setUp(fake);
    // posix_spawn needs a path, so the root's own xcrun comes first, followed by the case's
    // arguments.
    std::vector<std::string> argv{fake.tool("xcrun").string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Started tool(argv);
    // A first line shows the tool is running and has registered itself as a process of this root.
    EXPECT_FALSE(tool.firstLine().empty()) << c.name;
    const auto processes = fake.world().at("processes");
    ASSERT_EQ(processes.size(), 1u) << c.name;  // what pkill and killall of this root may reach
    // The one registered process is the spawned tool itself.
    EXPECT_EQ(processes[0].at("pid").get<pid_t>(), tool.pid()) << c.name;
    ::kill(tool.pid(), SIGTERM);
    // wait sends SIGKILL after testing::patience, so a tool that ignores SIGTERM fails the
    // WTERMSIG check instead of hanging the run.
    const int status = tool.wait();
    // The status must show death by signal, not a normal exit after catching it.
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << c.name;
    EXPECT_TRUE(fake.world().at("processes").empty()) << c.name;  // it took itself off the list
    // A build stopped this way leaves no DerivedData behind.
    EXPECT_FALSE(fs::exists(fake.home() / "Library/Developer/Xcode/DerivedData")) << c.name;
  }
}

TEST(FakeXcodeTests, PkillAndKillallReachOnlyTheirOwnToolRoot) {
  // Two roots side by side; every check below is that one root's pkill and killall cannot reach
  // the other's processes.
  FakeXcode fake, neighbour;
  fake.useXcode(26);
  // With nothing running, pkill matches nothing and exits 1.
  EXPECT_EQ(fake.run("pkill", {"-9", "-f", "xcodebuild"}).exitStatus, 1);
  auto notRunning = fake.run("killall", {"Simulator"});
  EXPECT_EQ(notRunning.exitStatus, 1);
  // killall prints its no-match message and exits 1.
  EXPECT_EQ(notRunning.output, "No matching processes belonging to you were found\n");

  // open -a Simulator starts one in fake's root only: the neighbour's killall cannot see it,
  // fake's ends it, and a second call finds nothing.
  EXPECT_EQ(fake.run("open", {"-a", "Simulator"}).exitStatus, 0);
  EXPECT_EQ(neighbour.run("killall", {"Simulator"}).exitStatus, 1);
  EXPECT_EQ(fake.run("killall", {"Simulator"}).exitStatus, 0);
  EXPECT_EQ(fake.run("killall", {"Simulator"}).exitStatus, 1);

  fake.setScenario("long");
  std::vector<std::string> argv{fake.tool("xcrun").string()};
  for (const auto& arg : buildArgs(FakeXcode::fixtureProject("SyncUps"), "generic/platform=iOS Simulator")) argv.push_back(arg);
  Started build(argv);
  // Waiting for the first line makes sure the build is registered before anyone tries to kill it.
  build.firstLine();
  // The neighbour's pkill matches nothing of fake's, so the build keeps running.
  EXPECT_EQ(neighbour.run("pkill", {"-9", "-f", "xcodebuild"}).exitStatus, 1);
  EXPECT_TRUE(build.running());
  EXPECT_EQ(fake.run("pkill", {"-9", "-f", "xcodebuild"}).exitStatus, 0);
  const int status = build.wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  // The -9 is passed through: the build dies of SIGKILL.
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // Only fake's own two pkill calls are in its record; the neighbour's calls go to the neighbour's
  // record.
  EXPECT_EQ(fake.calls("pkill"), (std::vector<FakeXcode::Call>{{"pkill", {"-9", "-f", "xcodebuild"}, fs::current_path().string()},
                                                               {"pkill", {"-9", "-f", "xcodebuild"}, fs::current_path().string()}}));
}

TEST(FakeXcodeTests, PkillWithXMatchesTheWholeProcessName) {
  FakeXcode fake;
  // The long scenario keeps the build alive while the pkill variants are tried.
  fake.setScenario("long");
  std::vector<std::string> buildArgv{fake.tool("xcrun").string()};
  for (const auto& arg : buildArgs(FakeXcode::fixtureProject("SyncUps"), "generic/platform=iOS Simulator")) buildArgv.push_back(arg);
  Started build(buildArgv);
  build.firstLine();
  // A tool whose command line names an xcodebuild log, as `tail -f xcodebuild-output.txt` does.
  fake.hang("xcrun", {"simctl", "spawn"}, {"following"});
  Started follower({fake.tool("xcrun").string(), "simctl", "spawn", "booted", "tail", "-f", "xcodebuild-output.txt"});
  EXPECT_EQ(follower.firstLine(), "following");

  // -x needs the whole process name: a prefix of xcodebuild matches nothing.
  EXPECT_EQ(fake.run("pkill", {"-9", "-x", "xcodebu"}).exitStatus, 1);
  // The full name reaches the build only, because the follower's process name differs.
  EXPECT_EQ(fake.run("pkill", {"-9", "-x", "xcodebuild"}).exitStatus, 0);
  const int status = build.wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_TRUE(follower.running());
  // With the build gone, -x finds nothing again, while the follower is still running.
  EXPECT_EQ(fake.run("pkill", {"-9", "-x", "xcodebuild"}).exitStatus, 1);
  EXPECT_EQ(fake.run("pkill", {"-9", "-f", "xcodebuild"}).exitStatus, 0);  // the whole command line reaches it
}

TEST(FakeXcodeTests, PlistBuddyPrintsKeysAsTheRealToolDoes) {
  // PlistBuddy checks on the Runner fixture's Info.plist and on a file that does not exist.
  FakeXcode fake;
  const std::string plist = (FakeXcode::fixtureProject("Runner") / "Runner/Info.plist").string();
  struct Case {
    std::string command;
    std::string file;
    int exitStatus;
    std::string output;
  };
  // Values print as stored, unexpanded build variables included, and booleans as true; a numeric
  // path part indexes into an array; a missing key exits 1 naming the entry, and a missing file
  // first says it will be created and then reports the entry missing.
  const std::vector<Case> cases = {
      {"Print :CFBundleShortVersionString", plist, 0, "$(FLUTTER_BUILD_NAME)\n"},
      {"Print :LSRequiresIPhoneOS", plist, 0, "true\n"},
      {"Print :UISupportedInterfaceOrientations:1", plist, 0, "UIInterfaceOrientationLandscapeLeft\n"},
      {"Print :CFBundleVersionMissing", plist, 1, "Print: Entry, \":CFBundleVersionMissing\", Does Not Exist\n"},
      {"Print :CFBundleVersion", "/nowhere/Info.plist", 1,
       "File Doesn't Exist, Will Create: /nowhere/Info.plist\nPrint: Entry, \":CFBundleVersion\", Does Not Exist\n"},
  };
  for (const auto& c : cases) {
    auto run = fake.run("PlistBuddy", {"-c", c.command, c.file});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.command;
    EXPECT_EQ(run.output, c.output) << c.command;
  }
}

}  // namespace
}  // namespace corvale
