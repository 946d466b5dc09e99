#include "ProjectFeatureHarness.h"

#include "models/SlimCategory.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::ProjectHarness;
using testing::testDate;
using PF = ProjectFeature;

constexpr std::int64_t MiB = 1024 * 1024;

Simulator simulator(Simulator::State state = Simulator::State::booted, std::string runtime = "iOS 18.2") {
  return Simulator{"SIM-1", "iPhone 16", std::move(runtime), state, true};
}

// The memory-reduction and simulator clients of one reduce or restore, recording what they were asked.
struct FakeChange {
  struct Record {
    std::mutex mutex;
    std::vector<std::set<std::string>> ensured;
    std::vector<std::string> calls;
  };
  std::shared_ptr<Record> record = std::make_shared<Record>();
  std::vector<std::map<std::string, SimulatorFootprint>> measurements;  // one per measure call, in order
  Result<SlimOutcome, SlimFailure> outcome = SlimOutcome{true, 40};
  std::vector<std::string> progress;
  std::shared_ptr<TestGate> gate;
  bool listFails = true;

  void install(ProjectHarness& h) const {
    auto record = this->record;
    auto note = [record](std::string call) {
      std::lock_guard lock(record->mutex);
      record->calls.push_back(std::move(call));
    };
    auto measured = std::make_shared<std::vector<std::map<std::string, SimulatorFootprint>>>(measurements);
    h.deps.slimClient.measure = [note, measured](const std::vector<std::string>& udids, std::stop_token) {
      note("measure " + udids.at(0));
      if (measured->empty()) return std::map<std::string, SimulatorFootprint>{};
      auto next = measured->front();
      measured->erase(measured->begin());
      return next;
    };
    h.deps.slimClient.ensure = [=, outcome = outcome, progress = progress, gate = gate](
                                   const std::string& udid, const std::set<std::string>& labels,
                                   const SlimClient::Progress& report, std::stop_token token) {
      note("ensure " + udid);
      {
        std::lock_guard lock(record->mutex);
        record->ensured.push_back(labels);
      }
      for (const auto& text : progress) report(text);
      if (gate) gate->wait(token);
      return outcome;
    };
    h.deps.simulatorClient.openApp = [note](const std::optional<std::string>& udid, std::stop_token) {
      note("openApp " + udid.value_or("(none)"));
      return SimulatorClient::Done::failure(SimulatorError::launchFailed("ignored"));
    };
    h.deps.simulatorClient.list = [note, fails = listFails](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
      note("list");
      if (fails) return Failure{SimulatorError::commandFailed("CoreSimulatorService connection interrupted")};
      return std::vector<Simulator>{simulator(Simulator::State::shutdown)};
    };
  }

  std::vector<std::string> calls() const {
    std::lock_guard lock(record->mutex);
    return record->calls;
  }
};

TEST(ProjectFeatureSlim, RequestsThatCannotStartSayWhy) {
  struct Case {
    const char* name;
    std::function<void(PF::State&)> setUp;
    PF::Action action;
    std::optional<std::string> message;
  };
  const std::string pick = "Pick a simulator first.";
  const std::string busy = "Reducing memory restarts the simulator \u2014 stop the current build or run first.";
  auto runtime = [](const std::string& name) {
    return "Reducing memory on iPhone 16 \u00b7 " + name +
           " needs an iOS 18 or newer runtime \u2014 older ones forget the change on reboot.";
  };
  auto on = [](Simulator listed) {
    return [listed](PF::State& s) {
      s.availableSimulators.append(listed);
      s.project.destinationUDID = listed.id;
    };
  };
  std::vector<Case> cases = {
      {"no destination", [](PF::State&) {}, PF::SlimSimulatorTapped{}, pick},
      {"a device", [](PF::State& s) { s.project.destinationUDID = "DEV-1"; }, PF::RestoreSimulatorTapped{}, pick},
      {"the Mac", [](PF::State& s) { s.project.destinationUDID = Project::macDestinationID; }, PF::SlimSimulatorTapped{}, pick},
      {"not listed any more", [](PF::State& s) { s.project.destinationUDID = "GONE"; }, PF::RestoreSimulatorTapped{}, pick},
      {"iOS 17", on(simulator(Simulator::State::booted, "iOS 17.5")), PF::SlimSimulatorTapped{}, runtime("iOS 17.5")},
      {"unreadable runtime", on(simulator(Simulator::State::booted, "iOS")), PF::RestoreSimulatorTapped{}, runtime("iOS")},
      {"building", [&](PF::State& s) { on(simulator())(s); s.phase = BuildPhase::building; }, PF::SlimSimulatorTapped{}, busy},
      {"running", [&](PF::State& s) { on(simulator())(s); s.phase = BuildPhase::running; }, PF::RestoreSimulatorTapped{}, busy},
      {"already changing", [&](PF::State& s) { on(simulator())(s); s.isSlimming = true; }, PF::SlimSimulatorTapped{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    auto initial = h.state();
    c.setUp(initial);
    auto store = h.store(initial);
    store->send(c.action, [&](PF::State& s) {
      if (c.message) s.statusMessage = c.message;
    });
    store->finish();
  }
}

TEST(ProjectFeatureSlim, ResultsOfReduceAndRestore) {
  const SimulatorFootprint full{412, 1288490189};  // 1.2 GB
  const SimulatorFootprint reduced{240, 512 * MiB};
  struct Case {
    const char* name;
    PF::Action action;
    std::set<std::string> kept;
    Simulator::State simulatorState;
    std::vector<std::map<std::string, SimulatorFootprint>> measurements;
    SlimOutcome outcome;
    std::string starting;
    std::string result;
    std::vector<std::string> calls;
  };
  std::vector<Case> cases = {
      {"reduce, booted", PF::SlimSimulatorTapped{}, {"store"}, Simulator::State::booted,
       {{{"SIM-1", full}}, {{"SIM-1", reduced}}}, {true, 40}, "Reducing memory on iPhone 16\u2026",
       "Reduced memory on iPhone 16: 40 background services off. 412 \u2192 240 processes, 1.2 GB \u2192 512 MB right after boot.",
       {"measure SIM-1", "ensure SIM-1", "measure SIM-1", "openApp SIM-1", "list"}},
      {"reduce, shut down", PF::SlimSimulatorTapped{}, {"store"}, Simulator::State::shutdown,
       {{{"SIM-1", reduced}}}, {true, 40}, "Reducing memory on iPhone 16\u2026",
       "Reduced memory on iPhone 16: 40 background services off. 240 processes, 512 MB.",
       {"ensure SIM-1", "measure SIM-1", "openApp SIM-1", "list"}},
      {"reduce, already reduced", PF::SlimSimulatorTapped{}, {"store"}, Simulator::State::booted,
       {{{"SIM-1", reduced}}, {{"SIM-1", reduced}}}, {false, 40}, "Reducing memory on iPhone 16\u2026",
       "iPhone 16 already runs with reduced memory (40 services off). 240 processes, 512 MB.",
       {"measure SIM-1", "ensure SIM-1", "measure SIM-1", "list"}},
      {"restore, nothing measured after", PF::RestoreSimulatorTapped{}, {"store"}, Simulator::State::booted,
       {{{"SIM-1", reduced}}, {}}, {true, 0}, "Restoring background services on iPhone 16\u2026",
       "Restored all background services on iPhone 16.", {"measure SIM-1", "ensure SIM-1", "measure SIM-1", "openApp SIM-1", "list"}},
      {"restore, nothing to do", PF::RestoreSimulatorTapped{}, {"store"}, Simulator::State::booted,
       {{}, {{"SIM-1", full}}}, {false, 0}, "Restoring background services on iPhone 16\u2026",
       "iPhone 16 already runs the full set of background services. 412 processes, 1.2 GB.",
       {"measure SIM-1", "ensure SIM-1", "measure SIM-1", "list"}},
      {"reduce with every category kept runs as a restore", PF::SlimSimulatorTapped{}, {},
       Simulator::State::shutdown, {}, {true, 0}, "Restoring background services on iPhone 16\u2026",
       "Restored all background services on iPhone 16.", {"ensure SIM-1", "measure SIM-1", "openApp SIM-1", "list"}},
  };
  for (bool expanded : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (expanded ? ", console expanded" : ""));
      ProjectHarness h;
      FakeChange change;
      change.measurements = c.measurements;
      change.outcome = c.outcome;
      change.progress = {"Booting the simulator\u2026"};
      change.install(h);
      auto initial = h.state();
      std::set<std::string> kept = c.kept;
      if (kept.empty()) {
        for (const auto& category : SlimCategory::all()) kept.insert(category.id);
      }
      initial.slimSettings.set(SlimSettings{false, kept});  // off for Build & Run; the request works anyway
      initial.project.destinationUDID = "SIM-1";
      initial.availableSimulators.append(simulator(c.simulatorState));
      initial.isLogExpanded = expanded;
      initial.logTail = "earlier\n";
      auto store = h.store(initial);
      store->send(c.action, [&](PF::State& s) {
        s.isSlimming = true;
        s.statusMessage = c.starting;
      });
      store->receive(PF::SlimProgress{"Booting the simulator\u2026"}, [](PF::State& s) { s.statusMessage = "Booting the simulator\u2026"; });
      store->receive(PF::SlimFinished{c.result}, [&](PF::State& s) {
        s.isSlimming = false;
        s.statusMessage = c.result;
        if (expanded) s.logTail += "\u2022 " + c.result + "\n";
      });
      store->finish();
      EXPECT_EQ(change.calls(), c.calls);
      std::lock_guard lock(change.record->mutex);
      bool restore = std::holds_alternative<PF::RestoreSimulatorTapped>(c.action) || c.kept.empty();
      ASSERT_EQ(change.record->ensured.size(), 1u);
      EXPECT_EQ(change.record->ensured[0].empty(), restore);
    }
  }
}

TEST(ProjectFeatureSlim, AFailedChangeSaysWhyAndRefreshesTheSimulators) {
  for (bool expanded : {false, true}) {
    SCOPED_TRACE(expanded ? "console expanded" : "console collapsed");
    ProjectHarness h;
    FakeChange change;
    SlimFailure failure(SlimError::overridesLost(3, 40));
    change.outcome = Failure{failure};
    change.listFails = false;
    change.install(h);
    auto initial = h.state();
    initial.project.destinationUDID = "SIM-1";
    initial.availableSimulators.append(simulator(Simulator::State::shutdown));
    initial.isLogExpanded = expanded;
    auto store = h.store(initial);
    store->send(PF::SlimSimulatorTapped{}, [](PF::State& s) {
      s.isSlimming = true;
      s.statusMessage = "Reducing memory on iPhone 16\u2026";
    });
    std::string reason = failure.description();
    store->receive(PF::SlimFailed{reason}, [&](PF::State& s) {
      s.isSlimming = false;
      s.statusMessage = "Memory reduction failed: " + reason;
      if (expanded) s.logTail = "\u2022 Memory reduction failed: " + reason + "\n";
    });
    store->receive(PF::SimulatorsResponse{{simulator(Simulator::State::shutdown)}});
    store->finish();
    EXPECT_EQ(change.calls(), (std::vector<std::string>{"ensure SIM-1", "list"}));
  }
}

TEST(ProjectFeatureSlim, BuildIsRefusedAndASecondRequestIgnoredWhileAChangeRuns) {
  ProjectHarness h;
  FakeChange change;
  change.gate = std::make_shared<TestGate>(h.clock->parking());
  change.install(h);
  auto initial = h.state();
  initial.project.destinationUDID = "SIM-1";
  initial.availableSimulators.append(simulator(Simulator::State::shutdown));
  auto store = h.store(initial);
  store->send(PF::SlimSimulatorTapped{}, [](PF::State& s) {
    s.isSlimming = true;
    s.statusMessage = "Reducing memory on iPhone 16\u2026";
  });
  store->settle();
  const std::string restarting = "The simulator is restarting to apply a memory change \u2014 wait for it to finish.";
  store->send(PF::BuildAndRunTapped{}, [&](PF::State& s) { s.statusMessage = restarting; });
  store->send(PF::RestoreSimulatorTapped{});
  store->send(PF::BuildTapped{});
  change.gate->open();
  std::string result = "Reduced memory on iPhone 16: 40 background services off.";
  store->receive(PF::SlimFinished{result}, [&](PF::State& s) {
    s.isSlimming = false;
    s.statusMessage = result;
  });
  store->finish();
  EXPECT_EQ(change.record->ensured.size(), 1u);
}

// What one project's app needs is kept running when another project on the same simulator reduces it.
TEST(ProjectFeatureSlim, ReducingKeepsWhatTheOtherProjectsOnTheSimulatorNeed) {
  ProjectHarness h;
  FakeChange change;
  change.install(h);

  // Project A learns its app needs push; the root saves the project it reports.
  Project a = ProjectHarness::sampleProject();
  a.destinationUDID = "SIM-1";
  auto aState = h.state(a);
  auto aStore = h.store(aState);
  aStore->send(PF::SimulatorNeedsInferred{{"push"}}, [](PF::State& s) { s.project.cachedSimulatorNeeds = std::vector<std::string>{"push"}; });
  Project reported = aStore->state().project;
  aStore->receive(PF::DelegateAction{PF::Delegate{PF::Delegate::ConfigChanged{reported}}});
  aStore->finish();

  Project b = ProjectHarness::sampleProject();
  b.id = UUID::random();
  b.name = "Cart";
  b.destinationUDID = "SIM-1";
  b.cachedSimulatorNeeds = std::vector<std::string>{"health"};
  Project mac = ProjectHarness::sampleProject();
  mac.id = UUID::random();
  mac.destinationUDID = Project::macDestinationID;
  mac.cachedSimulatorNeeds = std::vector<std::string>{"photos"};
  aState.allProjects.set({reported, b, mac});

  auto bState = h.state(b);
  bState.availableSimulators.append(simulator(Simulator::State::shutdown));
  auto bStore = h.store(bState);
  bStore->send(PF::SlimSimulatorTapped{}, [](PF::State& s) {
    s.isSlimming = true;
    s.statusMessage = "Reducing memory on iPhone 16\u2026";
  });
  bStore->receive<PF::SlimFinished>([](PF::State& s) {
    s.isSlimming = false;
    s.statusMessage = "Reduced memory on iPhone 16: 40 background services off.";
  });
  bStore->finish();
  std::lock_guard lock(change.record->mutex);
  ASSERT_EQ(change.record->ensured.size(), 1u);
  EXPECT_EQ(change.record->ensured[0], SlimCategory::labelsToDisable({"store"}, {SlimNeed::push, SlimNeed::health}));
}

TEST(ProjectFeatureSlim, LoadedStatusesMergeIntoTheSharedMap) {
  ProjectHarness h;
  SimulatorSlimStatus kept{5, SimulatorFootprint{300, 700 * MiB}};
  SimulatorSlimStatus stale{0, std::nullopt};
  SimulatorSlimStatus fresh{40, SimulatorFootprint{240, 512 * MiB}};
  SimulatorSlimStatus added{0, SimulatorFootprint{410, 1200 * MiB}};
  auto initial = h.state();
  initial.slimStatus.set({{"SIM-A", kept}, {"SIM-B", stale}});
  Project other = ProjectHarness::sampleProject();
  other.id = UUID::random();
  other.destinationUDID = "SIM-B";
  auto otherState = h.state(other);  // another holder of the same map
  auto store = h.store(initial);
  store->send(PF::SlimStatusLoaded{{{"SIM-B", fresh}, {"SIM-C", added}}});
  store->finish();
  EXPECT_EQ(initial.slimStatus.get(), (SlimStatusMap{{"SIM-A", kept}, {"SIM-B", fresh}, {"SIM-C", added}}));
  EXPECT_EQ(otherState.selectedSlimStatus(), fresh);
}

}  // namespace
}  // namespace corvale
