#include "ProjectFeatureHarness.h"

#include "models/SlimCategory.h"
#include "support/Eventually.h"
#include "support/LogStore.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::ProjectHarness;
using testing::testDate;
using PF = ProjectFeature;

PF::Action configChanged(const Project& project) { return PF::DelegateAction{PF::Delegate{PF::Delegate::ConfigChanged{project}}}; }

const std::string appPath = "/DerivedData/Shop/Build/Products/Debug-iphonesimulator/Shop.app";
const std::string bundleID = "com.example.Shop";
// What each console tool prints once the app runs.
const std::string simctlLaunched = bundleID + ": 4242";
const std::string devicectlLaunched = "Launched application with " + bundleID + " bundle identifier.";

// Every client the install road calls, recording each call as one line and succeeding unless a step is named in
// `failing`.
struct FakeRoad {
  struct Record {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::set<std::string>> ensured;  // the labels of each ensure, in call order
    bool ensureSawStop = false;
  };
  std::shared_ptr<Record> record = std::make_shared<Record>();
  AppProduct product{appPath, bundleID, std::nullopt};
  std::vector<BuildEvent> console = {BuildEvent::output("hello from Shop"), BuildEvent::output("bye"), BuildEvent::finished(0)};
  bool appStarts = true;  // the console tool names the launch before the console's lines
  bool ownLinesHeld = false;  // the console tool writes into a pipe: its launch line comes only when it ends
  std::set<std::string> failing;
  std::vector<std::string> progress;                     // what ensure reports before it ends
  std::optional<SlimFailure> ensureFailure;              // how ensure ends; success (changed, 40 off) otherwise
  std::shared_ptr<TestGate> ensureGate;                  // ensure waits here when set

  void install(ProjectHarness& h) const {
    auto record = this->record;
    auto note = [record](std::string call) {
      std::lock_guard lock(record->mutex);
      record->calls.push_back(std::move(call));
    };
    auto failing = this->failing;
    auto consoleAfter = [console = console, appStarts = appStarts, held = ownLinesHeld](const std::string& launchLine) {
      std::vector<BuildEvent> events = console;
      const bool ends = !events.empty() && !std::holds_alternative<BuildEvent::Output>(events.back().value);
      if (appStarts) events.insert(held && ends ? events.end() - 1 : events.begin(), BuildEvent::output(launchLine));
      return ConsoleStream{ProjectHarness::streamOf(std::move(events)), held};
    };
    auto fails = [failing](const std::string& step) { return failing.contains(step); };
    h.deps.xcodeClient.build = [](const BuildRequest&) { return ProjectHarness::streamOf({BuildEvent::finished(0)}); };
    h.deps.xcodeClient.resolveProduct = [=, product = product](const Project&, std::stop_token) -> Result<AppProduct, XcodeError> {
      note("resolveProduct");
      if (fails("resolveProduct")) return Failure{XcodeError::noBuildSettings()};
      return product;
    };
    h.deps.xcodeClient.launchMacApp = [=](const std::string& path, std::stop_token) -> Result<XcodeClient::Done, XcodeError> {
      note("launchMacApp " + path);
      if (fails("launchMacApp")) return Failure{XcodeError::launchFailed("The application cannot be opened.")};
      return XcodeClient::Done{};
    };
    h.deps.deviceClient.install = [=](const std::string& device, const std::string& path, std::stop_token)
        -> Result<std::monostate, DeviceError> {
      note("device install " + device + " " + path);
      if (fails("device install")) return Failure{DeviceError::commandFailed("ERROR: The device is locked.")};
      return std::monostate{};
    };
    h.deps.deviceClient.launchStreaming = [=](const std::string& device, const std::string& bundle) {
      note("device launch " + device + " " + bundle);
      return consoleAfter(devicectlLaunched);
    };
    auto simctl = [=](const std::string& step, const std::string& call) -> SimulatorClient::Done {
      note(call);
      if (fails(step)) return Failure{SimulatorError::commandFailed("An error was encountered processing the command (code=" + step + ")")};
      return std::monostate{};
    };
    h.deps.simulatorClient.boot = [=](const std::string& udid, std::stop_token) { return simctl("boot", "boot " + udid); };
    h.deps.simulatorClient.openApp = [=](const std::optional<std::string>& udid, std::stop_token) {
      return simctl("openApp", "openApp " + udid.value_or("(none)"));
    };
    h.deps.simulatorClient.install = [=](const std::string& udid, const std::string& path, std::stop_token) {
      return simctl("install", "install " + udid + " " + path);
    };
    h.deps.simulatorClient.launch = [=](const std::string& udid, const std::string& bundle, std::stop_token) {
      return simctl("launch", "launch " + udid + " " + bundle);
    };
    h.deps.simulatorClient.launchStreaming = [=](const std::string& udid, const std::string& bundle) {
      note("launch --console " + udid + " " + bundle);
      return consoleAfter(simctlLaunched);
    };
    h.deps.simulatorClient.terminate = [=](const std::string& udid, const std::string& bundle, std::stop_token) {
      return simctl("terminate", "terminate " + udid + " " + bundle);
    };
    h.deps.slimClient.ensure = [=, progress = progress, failure = ensureFailure, gate = ensureGate](
                                   const std::string& udid, const std::set<std::string>& labels,
                                   const SlimClient::Progress& report, std::stop_token token) -> Result<SlimOutcome, SlimFailure> {
      note("ensure " + udid);
      {
        std::lock_guard lock(record->mutex);
        record->ensured.push_back(labels);
      }
      for (const auto& text : progress) report(text);
      if (gate && !gate->wait(token)) {
        std::lock_guard lock(record->mutex);
        record->ensureSawStop = true;
        return Failure{SlimFailure(SlimFailure::Cancelled{})};
      }
      if (failure) return Failure{*failure};
      return SlimOutcome{true, 40};
    };
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(record->mutex);
    return record->calls;
  }
};

Simulator listedSimulator(std::string runtime = "iOS 18.2") {
  return Simulator{"SIM-1", "iPhone 16", std::move(runtime), Simulator::State::booted, true};
}

void buildAndRunStarts(TestStore<PF>& store) {
  store.send(PF::BuildAndRunTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::building;
    s.runAfterBuild = true;
    s.runProject = s.project;
    s.startedAt = testDate();
  });
}

// Build & Run until the build has succeeded and the install road has begun.
void buildSucceeds(TestStore<PF>& store) {
  buildAndRunStarts(store);
  store.receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) { s.phase = BuildPhase::installing; });
}

void needsRecorded(TestStore<PF>& store, std::vector<std::string> needs) {
  store.receive(PF::SimulatorNeedsInferred{needs}, [&](PF::State& s) { s.project.cachedSimulatorNeeds = needs; });
  Project reported = store.state().project;
  store.receive(configChanged(reported));
}

void installed(TestStore<PF>& store) {
  store.receive(PF::InstallFinished{}, [](PF::State& s) { s.phase = BuildPhase::launching; });
}

void consoleAttached(TestStore<PF>& store) {
  store.receive(PF::RunStarted{bundleID}, [](PF::State& s) {
    s.phase = BuildPhase::running;
    s.runningBundleID = bundleID;
    s.statusMessage = "Running \u2014 console attached.";
  });
}

void appExited(TestStore<PF>& store) {
  store.receive(PF::RunFinished{}, [](PF::State& s) {
    s.phase = BuildPhase::succeeded;
    s.runningBundleID.reset();
    s.lastFinishedAt = testDate();
    s.statusMessage = "App exited.";
  });
}

// Stop while the app's console is attached.
void stopped(TestStore<PF>& store) {
  store.send(PF::StopTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::cancelled;
    s.lastFinishedAt = testDate();
    s.statusMessage = "Stopped.";
    s.runningBundleID.reset();
  });
}

// The console is read off the main thread with no action per line: waits until the log holds `text`.
bool logHolds(const ProjectHarness& h, const std::string& text) {
  return testing::eventually([&] {
    return LogStore::tail(h.deps.paths, ProjectHarness::sampleProject().id).find(text) != std::string::npos;
  });
}

void launched(TestStore<PF>& store) {
  store.receive(PF::LaunchFinished{}, [](PF::State& s) {
    s.phase = BuildPhase::succeeded;
    s.lastFinishedAt = testDate();
    s.statusMessage = "Launched.";
  });
}

TEST(ProjectFeatureRun, EachDestinationRunsToItsFinalPhase) {
  struct Case {
    const char* name;
    std::string destination;
    std::optional<bool> attachOnRun;
    std::function<void(TestStore<PF>&)> road;  // what follows the successful build
    std::vector<std::string> calls;
    std::string log;
  };
  const std::string sim = "SIM-9";  // not in the (empty) simulator list: no plan, still the simulator road
  std::vector<Case> cases = {
      {"the Mac", Project::macDestinationID, std::nullopt,
       [](TestStore<PF>& s) { installed(s); launched(s); },
       {"resolveProduct", "launchMacApp " + appPath}, ""},
      {"a device", "DEV-1", std::nullopt,
       [](TestStore<PF>& s) { installed(s); consoleAttached(s); appExited(s); },
       {"resolveProduct", "device install DEV-1 " + appPath, "device launch DEV-1 " + bundleID},
       devicectlLaunched + "\nhello from Shop\nbye\n"},
      {"a simulator, console by default", sim, std::nullopt,
       [](TestStore<PF>& s) { needsRecorded(s, {}); installed(s); consoleAttached(s); appExited(s); },
       {"resolveProduct", "boot " + sim, "openApp " + sim, "install " + sim + " " + appPath, "launch --console " + sim + " " + bundleID},
       simctlLaunched + "\nhello from Shop\nbye\n"},
      {"a simulator, console asked for", sim, true,
       [](TestStore<PF>& s) { needsRecorded(s, {}); installed(s); consoleAttached(s); appExited(s); },
       {"resolveProduct", "boot " + sim, "openApp " + sim, "install " + sim + " " + appPath, "launch --console " + sim + " " + bundleID},
       simctlLaunched + "\nhello from Shop\nbye\n"},
      {"a simulator without console", sim, false,
       [](TestStore<PF>& s) { needsRecorded(s, {}); installed(s); launched(s); },
       {"resolveProduct", "boot " + sim, "openApp " + sim, "install " + sim + " " + appPath, "launch " + sim + " " + bundleID},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    FakeRoad road;
    road.console = {BuildEvent::output("hello from Shop"), BuildEvent::output("bye"), BuildEvent::finished(3)};
    road.install(h);
    auto initial = h.state();
    initial.project.destinationUDID = c.destination;
    initial.project.attachOnRun = c.attachOnRun;
    initial.availableDevices.append(Device{"DEV-1", "Phone", "iOS 18.1"});
    initial.devicesListed = true;
    auto store = h.store(initial);
    buildSucceeds(*store);
    c.road(*store);
    store->finish();
    EXPECT_EQ(road.calls(), c.calls);
    // An exit status other than 0 still ends as "App exited."; the console's lines follow the build's in the log.
    EXPECT_EQ(LogStore::tail(h.deps.paths, initial.project.id), c.log);
  }
}

TEST(ProjectFeatureRun, EveryFailureOnTheRoadEndsTheRunWithItsMessage) {
  struct Case {
    std::string destination;
    std::optional<bool> attachOnRun;
    std::string failingStep;
    std::string message;
    std::vector<std::string> stepsBefore;  // the actions received between the build and the failure
  };
  const std::string simctl = "simctl failed:\nAn error was encountered processing the command (code=";
  std::vector<Case> cases = {
      {"SIM-9", std::nullopt, "resolveProduct", "Could not resolve the built .app from build settings.", {}},
      {Project::macDestinationID, std::nullopt, "launchMacApp", "The application cannot be opened.", {"installed"}},
      {"DEV-1", std::nullopt, "device install", "devicectl failed:\nERROR: The device is locked.", {}},
      {"SIM-9", std::nullopt, "boot", simctl + "boot)", {"needs"}},
      {"SIM-9", std::nullopt, "openApp", simctl + "openApp)", {"needs"}},
      {"SIM-9", std::nullopt, "install", simctl + "install)", {"needs"}},
      {"SIM-9", false, "launch", simctl + "launch)", {"needs", "installed"}},
  };
  for (bool expanded : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.failingStep + (expanded ? ", console expanded" : ""));
      ProjectHarness h;
      FakeRoad road;
      road.failing = {c.failingStep};
      road.install(h);
      auto initial = h.state();
      initial.project.destinationUDID = c.destination;
      initial.project.attachOnRun = c.attachOnRun;
      initial.isLogExpanded = expanded;
      initial.availableDevices.append(Device{"DEV-1", "Phone", "iOS 18.1"});
      initial.devicesListed = true;
      auto store = h.store(initial);
      buildSucceeds(*store);
      for (const auto& step : c.stepsBefore) {
        if (step == "needs") needsRecorded(*store, {});
        if (step == "installed") installed(*store);
      }
      store->receive(PF::PipelineFailed{c.message}, [&](PF::State& s) {
        s.phase = BuildPhase::failed;
        s.lastFinishedAt = testDate();
        s.statusMessage = c.message;
        if (expanded) s.logTail = "Run failed: " + c.message + "\n";
      });
      store->finish();
      for (const auto& call : road.calls()) EXPECT_EQ(call.find("launch --console"), std::string::npos) << call;
    }
  }
}

TEST(ProjectFeatureRun, AConsoleThatCannotStartFailsTheRun) {
  ProjectHarness h;
  FakeRoad road;
  road.console = {BuildEvent::failedToStart("No such file or directory")};
  road.appStarts = false;
  road.install(h);
  auto initial = h.state();
  initial.project.destinationUDID = "SIM-9";
  initial.devicesListed = true;  // and SIM-9 is none of them
  initial.project.cachedSimulatorNeeds = std::vector<std::string>{};
  auto store = h.store(initial);
  buildSucceeds(*store);
  store->receive(PF::SimulatorNeedsInferred{{}});  // unchanged: nothing reported
  installed(*store);
  store->receive(PF::PipelineFailed{"No such file or directory"}, [](PF::State& s) {
    s.phase = BuildPhase::failed;
    s.lastFinishedAt = testDate();
    s.statusMessage = "No such file or directory";
  });
  store->finish();
}

// The tool ends before it names the launch: the app never ran (not installed, device locked, profile not trusted).
// The run fails with the tool's own words, which stay in the log too.
TEST(ProjectFeatureRun, ALaunchTheConsoleToolRefusesFailsTheRunWithItsMessage) {
  struct Case {
    const char* name;
    std::string destination;
    std::vector<std::string> toolLines;
    int exitStatus;
    std::string message;
  };
  std::vector<Case> cases = {
      {"simctl", "SIM-9",
       {"An error was encountered processing the command (domain=FBSOpenApplicationServiceErrorDomain, code=4):",
        "The request to open \"com.example.Shop\" failed."},
       4,
       "simctl failed:\nAn error was encountered processing the command (domain=FBSOpenApplicationServiceErrorDomain, "
       "code=4):\nThe request to open \"com.example.Shop\" failed."},
      {"devicectl", "DEV-1",
       {"ERROR: The application failed to launch. (com.apple.dt.CoreDeviceError error 10002.)", "",
        "ERROR: Unable to launch com.example.Shop because the device was not, or could not be, unlocked."},
       1,
       "devicectl failed:\nERROR: The application failed to launch. (com.apple.dt.CoreDeviceError error 10002.)\n"
       "ERROR: Unable to launch com.example.Shop because the device was not, or could not be, unlocked."},
      {"a tool that says nothing", "SIM-9", {}, 1, "simctl failed:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    FakeRoad road;
    road.console.clear();
    for (const auto& line : c.toolLines) road.console.push_back(BuildEvent::output(line));
    road.console.push_back(BuildEvent::finished(c.exitStatus));
    road.appStarts = false;
    road.install(h);
    auto initial = h.state();
    initial.project.destinationUDID = c.destination;
    initial.project.cachedSimulatorNeeds = std::vector<std::string>{};
    initial.availableDevices.append(Device{"DEV-1", "Phone", "iOS 18.1"});
    initial.devicesListed = true;
    auto store = h.store(initial);
    buildSucceeds(*store);
    if (c.destination == "SIM-9") store->receive(PF::SimulatorNeedsInferred{{}});
    installed(*store);
    store->receive(PF::PipelineFailed{c.message}, [&](PF::State& s) {
      s.phase = BuildPhase::failed;
      s.lastFinishedAt = testDate();
      s.statusMessage = c.message;
    });
    store->finish();
    std::string log;
    for (const auto& line : c.toolLines) log += line + "\n";
    EXPECT_EQ(LogStore::tail(h.deps.paths, initial.project.id), log);
  }
}

// No terminal could be had: the console tool writes into a pipe and its own lines, the launch line among them, come
// only when it ends. The run is under way once the tool starts; a tool that ends non-zero without naming the launch
// still refused it.
TEST(ProjectFeatureRun, WithoutATerminalTheRunStartsWithTheToolAndARefusalStillFails) {
  struct Case {
    const char* name;
    std::string destination;
    std::vector<std::string> lines;  // what the console shows before the tool ends
    bool appStarts;
    int exitStatus;
    std::optional<std::string> failure;  // how the run ends; "App exited." when absent
    std::string log;
  };
  const std::string simctlRefusal = "An error was encountered processing the command (code=4):";
  const std::string devicectlRefusal = "ERROR: The application failed to launch. (com.apple.dt.CoreDeviceError error 10002.)";
  std::vector<Case> cases = {
      {"a simulator app that exits with 3", "SIM-9", {"hello from Shop"}, true, 3, std::nullopt,
       "hello from Shop\n" + simctlLaunched + "\n"},
      {"a device app", "DEV-1", {"hello from Shop"}, true, 0, std::nullopt, "hello from Shop\n" + devicectlLaunched + "\n"},
      {"simctl refuses", "SIM-9", {simctlRefusal}, false, 4, "simctl failed:\n" + simctlRefusal, simctlRefusal + "\n"},
      {"devicectl refuses", "DEV-1", {devicectlRefusal}, false, 1, "devicectl failed:\n" + devicectlRefusal,
       devicectlRefusal + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    FakeRoad road;
    road.console.clear();
    for (const auto& line : c.lines) road.console.push_back(BuildEvent::output(line));
    road.console.push_back(BuildEvent::finished(c.exitStatus));
    road.appStarts = c.appStarts;
    road.ownLinesHeld = true;
    road.install(h);
    auto initial = h.state();
    initial.project.destinationUDID = c.destination;
    initial.project.cachedSimulatorNeeds = std::vector<std::string>{};
    initial.availableDevices.append(Device{"DEV-1", "Phone", "iOS 18.1"});
    initial.devicesListed = true;
    auto store = h.store(initial);
    buildSucceeds(*store);
    if (c.destination == "SIM-9") store->receive(PF::SimulatorNeedsInferred{{}});
    installed(*store);
    consoleAttached(*store);
    if (!c.failure) {
      appExited(*store);
    } else {
      store->receive(PF::PipelineFailed{*c.failure}, [&](PF::State& s) {
        s.phase = BuildPhase::failed;
        s.runningBundleID.reset();
        s.lastFinishedAt = testDate();
        s.statusMessage = c.failure;
      });
    }
    store->finish();
    EXPECT_EQ(LogStore::tail(h.deps.paths, initial.project.id), c.log);
  }
}

TEST(ProjectFeatureRun, StopEndsTheAttachedConsoleAndTerminatesTheApp) {
  ProjectHarness h;
  FakeRoad road;
  road.install(h);
  auto console = std::make_shared<std::pair<std::mutex, bool>>();
  h.deps.simulatorClient.launchStreaming = [console](const std::string&, const std::string&) {
    auto [stream, continuation] = EventStream<BuildEvent>::makeWithContinuation();
    continuation.onTermination([console] {
      std::lock_guard lock(console->first);
      console->second = true;
    });
    continuation.yield(BuildEvent::output(simctlLaunched));
    continuation.yield(BuildEvent::output("still running"));
    return ConsoleStream{std::move(stream)};
  };
  auto initial = h.state();
  initial.project.destinationUDID = "SIM-9";
  initial.devicesListed = true;  // and SIM-9 is none of them
  auto store = h.store(initial);
  buildSucceeds(*store);
  needsRecorded(*store, {});
  installed(*store);
  consoleAttached(*store);
  ASSERT_TRUE(logHolds(h, "still running"));
  stopped(*store);
  store->finish();
  auto calls = road.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "terminate SIM-9 " + bundleID), 1);
  std::lock_guard lock(console->first);
  EXPECT_TRUE(console->second);
  EXPECT_EQ(LogStore::tail(h.deps.paths, initial.project.id), simctlLaunched + "\nstill running\n");
}

// The picker stays open during a run: what is picked while it builds is for the next run. This one installs,
// launches and stops what it built, where it built it.
TEST(ProjectFeatureRun, ARunInstallsLaunchesAndStopsWhatWasBuiltWhateverIsPickedMeanwhile) {
  ProjectHarness h;
  FakeRoad road;
  road.console = {BuildEvent::output("still running")};  // the app runs until stopped
  road.install(h);
  auto buildGate = std::make_shared<TestGate>(h.clock->parking());
  h.deps.xcodeClient.build = [buildGate](const BuildRequest&) {
    buildGate->wait();
    return ProjectHarness::streamOf({BuildEvent::finished(0)});
  };
  auto resolved = std::make_shared<std::vector<Project>>();
  h.deps.xcodeClient.resolveProduct = [resolved, product = road.product](const Project& project, std::stop_token) {
    resolved->push_back(project);
    return Result<AppProduct, XcodeError>(product);
  };
  auto initial = h.state();
  initial.project.destinationUDID = "SIM-1";
  initial.project.cachedSimulatorNeeds = std::vector<std::string>{};
  initial.availableSimulators.append(listedSimulator());
  initial.availableSimulators.append(Simulator{"SIM-2", "iPhone 16 Pro", "iOS 18.2", Simulator::State::booted, true});
  initial.availableDevices.append(Device{"DEV-1", "Phone", "iOS 18.1"});
  const Project built = initial.project;
  auto store = h.store(initial);
  buildAndRunStarts(*store);
  for (const PF::Action& pick : {PF::Action{PF::SimulatorSelected{"DEV-1"}}, PF::Action{PF::SimulatorSelected{"SIM-2"}},
                                 PF::Action{PF::SchemeSelected{"ShopKit"}}, PF::Action{PF::ConfigurationSelected{"Release"}}}) {
    store->send(pick, [&](PF::State& s) {
      if (auto* destination = std::get_if<PF::SimulatorSelected>(&pick)) s.project.destinationUDID = destination->udid;
      if (auto* scheme = std::get_if<PF::SchemeSelected>(&pick)) s.project.scheme = scheme->scheme;
      if (auto* configuration = std::get_if<PF::ConfigurationSelected>(&pick)) s.project.configuration = configuration->configuration;
    });
    store->receive(configChanged(store->state().project));
  }
  buildGate->open();
  store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) { s.phase = BuildPhase::installing; });
  store->receive(PF::SimulatorNeedsInferred{{}});  // unchanged: nothing reported
  installed(*store);
  consoleAttached(*store);
  ASSERT_TRUE(logHolds(h, "still running"));
  stopped(*store);
  store->finish();

  ASSERT_EQ(resolved->size(), 1u);
  EXPECT_EQ(resolved->front(), built);
  auto calls = road.calls();
  for (const std::string& call :
       {"install SIM-1 " + appPath, "launch --console SIM-1 " + bundleID, "terminate SIM-1 " + bundleID})
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
  for (const auto& call : calls) EXPECT_EQ(call.find("SIM-2"), std::string::npos) << call;
}

// ⌘R on a saved phone before xctrace has answered: the build starts at once, and the install waits for the
// devices to be listed rather than sending the phone to simctl.
TEST(ProjectFeatureRun, APhoneTheDevicesListOnlyOnceItsBuildEndedIsInstalledAsADevice) {
  ProjectHarness h;
  FakeRoad road;
  road.install(h);
  const Device phone{"DEV-1", "Phone", "iOS 18.1"};
  h.deps.deviceClient.list = [phone](std::stop_token) { return Result<std::vector<Device>, DeviceError>(std::vector{phone}); };
  auto initial = h.state();
  initial.project.destinationUDID = phone.id;
  initial.availableSimulators.append(listedSimulator());
  auto store = h.store(initial);
  buildSucceeds(*store);
  store->receive(PF::DevicesResponse{{phone}}, [&](PF::State& s) {
    s.availableDevices.append(phone);
    s.devicesListed = true;
  });
  installed(*store);
  consoleAttached(*store);
  appExited(*store);
  store->finish();
  EXPECT_EQ(road.calls(), (std::vector<std::string>{"resolveProduct", "device install DEV-1 " + appPath,
                                                    "device launch DEV-1 " + bundleID}));
}

TEST(ProjectFeatureRun, AnAttachedConsoleKeepsWritingThroughAClear) {
  ProjectHarness h;
  FakeRoad road;
  road.install(h);
  auto [stream, feed] = EventStream<BuildEvent>::makeWithContinuation();
  auto held = std::make_shared<EventStream<BuildEvent>>(std::move(stream));
  h.deps.simulatorClient.launchStreaming = [held](const std::string&, const std::string&) {
    return ConsoleStream{std::move(*held)};
  };
  h.deps.simulatorClient.terminate = [](const std::string&, const std::string&, std::stop_token) {
    return SimulatorClient::Done(std::monostate{});
  };
  auto initial = h.state();
  initial.project.destinationUDID = "SIM-9";
  initial.devicesListed = true;  // and SIM-9 is none of them
  auto log = [&] { return LogStore::tail(h.deps.paths, initial.project.id); };
  auto store = h.store(initial);
  buildSucceeds(*store);
  needsRecorded(*store, {});
  installed(*store);
  feed.yield(BuildEvent::output(simctlLaunched));
  consoleAttached(*store);
  feed.yield(BuildEvent::output("tick 1"));
  ASSERT_TRUE(testing::eventually([&] { return log() == simctlLaunched + "\ntick 1\n"; }));
  store->send(PF::ClearLogTapped{}, [](PF::State& s) { s.statusMessage.reset(); });
  ASSERT_TRUE(testing::eventually([&] { return log().empty(); }));
  feed.yield(BuildEvent::output("tick 2"));
  ASSERT_TRUE(testing::eventually([&] { return log() == "tick 2\n"; }));
  store->send(PF::RefreshLogTail{});
  store->receive(PF::LogTailLoaded{"tick 2\n"}, [](PF::State& s) { s.logTail = "tick 2\n"; });
  stopped(*store);
  store->finish();
}

TEST(ProjectFeatureRun, TheNeedsAreRecordedOnlyWhenTheyChange) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> cached;
    std::vector<std::string> inferred;
    bool reported;
  };
  std::vector<Case> cases = {
      {"none inferred yet, none needed", std::nullopt, {}, true},
      {"the same again", std::vector<std::string>{"push"}, {"push"}, false},
      {"one more", std::vector<std::string>{"push"}, {"photos", "push"}, true},
      {"one fewer", std::vector<std::string>{"photos", "push"}, {"push"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    auto initial = h.state();
    initial.project.cachedSimulatorNeeds = c.cached;
    auto store = h.store(initial);
    if (!c.reported) {
      store->send(PF::SimulatorNeedsInferred{c.inferred});
      continue;
    }
    store->send(PF::SimulatorNeedsInferred{c.inferred}, [&](PF::State& s) { s.project.cachedSimulatorNeeds = c.inferred; });
    Project reported = initial.project;
    reported.cachedSimulatorNeeds = c.inferred;
    store->receive(configChanged(reported));
  }
}

// A built app whose entitlements ask for push and whose Info.plist asks for photos.
std::pair<std::string, std::string> appWithNeeds(const testing::TemporaryFolder& folder) {
  auto plist = [](const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
  };
  auto app = folder.folder("Products/Shop.app");
  folder.write("Products/Shop.app/Info.plist",
               plist("<key>CFBundleIdentifier</key><string>com.example.Shop</string>"
                     "<key>NSPhotoLibraryUsageDescription</key><string>Pictures</string>"));
  auto entitlements = folder.write("Shop/Shop.entitlements", plist("<key>aps-environment</key><string>development</string>"));
  return {app.string(), entitlements.string()};
}

TEST(ProjectFeatureRun, TheFirstRunReducesWithTheFreshNeedsOfTheAppAndTheOtherProjects) {
  ProjectHarness h;
  FakeRoad road;
  auto [app, entitlements] = appWithNeeds(h.home);
  road.product = AppProduct{app, bundleID, entitlements};
  road.progress = {"Booting the simulator\u2026", "Switching off 40 background services\u2026"};
  road.install(h);
  Project other = ProjectHarness::sampleProject();
  other.id = UUID::random();
  other.destinationUDID = "SIM-1";
  other.cachedSimulatorNeeds = std::vector<std::string>{"calendar", "not-a-need"};
  auto initial = h.state();
  initial.allProjects.set({other});
  initial.slimSettings.set(SlimSettings{true, {"store"}});
  initial.project.destinationUDID = "SIM-1";
  initial.availableSimulators.append(listedSimulator());
  auto store = h.store(initial);
  buildSucceeds(*store);
  needsRecorded(*store, {"photos", "push"});
  store->receive(PF::SlimProgress{"Booting the simulator\u2026"}, [](PF::State& s) { s.statusMessage = "Booting the simulator\u2026"; });
  store->receive(PF::SlimProgress{"Switching off 40 background services\u2026"},
                 [](PF::State& s) { s.statusMessage = "Switching off 40 background services\u2026"; });
  installed(*store);
  consoleAttached(*store);
  appExited(*store);
  store->finish();
  // Never run before: the preparation only booted; the install reduced, keeping what both apps need.
  auto calls = road.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "boot SIM-1"), 2);
  ASSERT_EQ(road.record->ensured.size(), 1u);
  EXPECT_EQ(road.record->ensured[0],
            SlimCategory::labelsToDisable({"store"}, {SlimNeed::photos, SlimNeed::push, SlimNeed::calendar}));
  EXPECT_LT(std::find(calls.begin(), calls.end(), "ensure SIM-1"), std::find(calls.begin(), calls.end(), "install SIM-1 " + app));
}

TEST(ProjectFeatureRun, APreviouslyRunAppIsReducedBesideTheBuildAndAgainBeforeTheInstall) {
  ProjectHarness h;
  FakeRoad road;
  auto [app, entitlements] = appWithNeeds(h.home);
  road.product = AppProduct{app, bundleID, entitlements};
  road.install(h);
  Project other = ProjectHarness::sampleProject();
  other.id = UUID::random();
  other.destinationUDID = "SIM-1";
  other.cachedSimulatorNeeds = std::vector<std::string>{"calendar"};
  auto initial = h.state();
  initial.allProjects.set({other});
  initial.slimSettings.set(SlimSettings{true, {}});
  initial.project.destinationUDID = "SIM-1";
  initial.project.cachedSimulatorNeeds = std::vector<std::string>{"health"};
  initial.project.attachOnRun = false;
  initial.availableSimulators.append(listedSimulator());
  auto store = h.store(initial);
  buildSucceeds(*store);
  needsRecorded(*store, {"photos", "push"});
  installed(*store);
  launched(*store);
  store->finish();
  // The two changes run side by side with the build and the install; their order is of no interest here.
  std::lock_guard lock(road.record->mutex);
  std::set<std::set<std::string>> ensured(road.record->ensured.begin(), road.record->ensured.end());
  EXPECT_EQ(road.record->ensured.size(), 2u);
  EXPECT_EQ(ensured, (std::set<std::set<std::string>>{
                         SlimCategory::labelsToDisable({}, {SlimNeed::health, SlimNeed::calendar}),
                         SlimCategory::labelsToDisable({}, {SlimNeed::photos, SlimNeed::push, SlimNeed::calendar})}));
}

TEST(ProjectFeatureRun, NoReductionWhenItIsOffOrTheRuntimeIsTooOld) {
  struct Case {
    const char* name;
    bool enabled;
    std::string runtime;
  };
  std::vector<Case> cases = {{"switched off", false, "iOS 18.2"}, {"iOS 17", true, "iOS 17.5"}, {"unreadable runtime", true, "iOS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    FakeRoad road;
    road.install(h);
    auto initial = h.state();
    initial.slimSettings.set(SlimSettings{c.enabled, {"store"}});
    initial.project.destinationUDID = "SIM-1";
    initial.project.cachedSimulatorNeeds = std::vector<std::string>{};
    initial.project.attachOnRun = false;
    initial.availableSimulators.append(listedSimulator(c.runtime));
    auto store = h.store(initial);
    buildSucceeds(*store);
    store->receive(PF::SimulatorNeedsInferred{{}});
    installed(*store);
    launched(*store);
    store->finish();
    EXPECT_TRUE(road.record->ensured.empty());
    auto calls = road.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "boot SIM-1"), 2);  // the preparation's and the install's
  }
}

TEST(ProjectFeatureRun, AFailedReductionIsSkippedAndTheInstallGoesOn) {
  ProjectHarness h;
  FakeRoad road;
  road.ensureFailure = SlimFailure(SlimError::transitionsFailed(3, 40));
  road.install(h);
  auto initial = h.state();
  initial.slimSettings.set(SlimSettings{true, {"store"}});
  initial.project.destinationUDID = "SIM-1";
  initial.availableSimulators.append(listedSimulator());
  auto store = h.store(initial);
  buildSucceeds(*store);
  needsRecorded(*store, {});
  std::string skipped = "Memory reduction skipped: " + road.ensureFailure->description();
  store->receive(PF::SlimProgress{skipped}, [&](PF::State& s) { s.statusMessage = skipped; });
  installed(*store);
  consoleAttached(*store);
  appExited(*store);
  store->finish();
}

// Cancelling a change in flight sends nothing more: no "skipped" status, no later step, nothing over the failure.
TEST(ProjectFeatureRun, ReductionsInFlightEndQuietlyWhenCancelled) {
  enum class End { stop, failedBuild, failedInstall };
  struct Case {
    const char* name;
    bool ranBefore;  // with cached needs the preparation reduces; without, the install does
    End end;
  };
  std::vector<Case> cases = {
      {"Stop during the preparation", true, End::stop},
      {"a failed build during the preparation", true, End::failedBuild},
      {"a failed install during the preparation", true, End::failedInstall},
      {"Stop during the install's reduction", false, End::stop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    FakeRoad road;
    road.ensureGate = std::make_shared<TestGate>(h.clock->parking());
    road.progress = {"Booting the simulator\u2026"};
    if (c.end == End::failedInstall) road.failing = {"resolveProduct"};
    road.install(h);
    auto buildGate = std::make_shared<TestGate>(h.clock->parking());
    int exitStatus = c.end == End::failedBuild ? 65 : 0;
    h.deps.xcodeClient.build = [buildGate, exitStatus](const BuildRequest&) {
      buildGate->wait();
      return ProjectHarness::streamOf({BuildEvent::finished(exitStatus)});
    };
    auto initial = h.state();
    initial.slimSettings.set(SlimSettings{true, {"store"}});
    initial.project.destinationUDID = "SIM-1";
    if (c.ranBefore) initial.project.cachedSimulatorNeeds = std::vector<std::string>{};
    initial.availableSimulators.append(listedSimulator());
    auto store = h.store(initial);
    buildAndRunStarts(*store);
    if (!c.ranBefore) {
      buildGate->open();
      store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) { s.phase = BuildPhase::installing; });
      needsRecorded(*store, {});
    }
    store->receive(PF::SlimProgress{"Booting the simulator\u2026"},
                   [](PF::State& s) { s.statusMessage = "Booting the simulator\u2026"; });
    store->settle();  // the change now waits at its gate
    if (c.end == End::stop) {
      store->send(PF::StopTapped{}, [](PF::State& s) {
        s.phase = BuildPhase::cancelled;
        s.lastFinishedAt = testDate();
        s.statusMessage = "Stopped.";
      });
    } else if (c.end == End::failedInstall) {
      buildGate->open();
      store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) { s.phase = BuildPhase::installing; });
      store->receive(PF::PipelineFailed{"Could not resolve the built .app from build settings."}, [](PF::State& s) {
        s.phase = BuildPhase::failed;
        s.lastFinishedAt = testDate();
        s.statusMessage = "Could not resolve the built .app from build settings.";
      });
    } else {
      buildGate->open();
      store->receive(PF::BuildEventReceived{BuildEvent::finished(65)}, [](PF::State& s) {
        s.phase = BuildPhase::failed;
        s.lastFinishedAt = testDate();
        s.statusMessage = "Build failed \u2014 see log.";
      });
    }
    buildGate->open();
    store->finish();
    EXPECT_TRUE(road.record->ensureSawStop);
    auto calls = road.calls();
    EXPECT_EQ(std::find_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("install"); }),
              calls.end());
  }
}

}  // namespace
}  // namespace corvale
