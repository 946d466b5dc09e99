#include "ProjectFeatureHarness.h"

#include <gtest/gtest.h>

#include <mutex>

namespace corvale {
namespace {

using testing::ProjectHarness;
using PF = ProjectFeature;

// The simulator client's calls in order, each failing when the test says so.
struct SimctlScript {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::string failing;  // "boot", "openApp", "shutdown", "erase", "list" or nothing
  std::vector<Simulator> listed;

  static void install(const std::shared_ptr<SimctlScript>& script, SimulatorClient& client) {
    client.boot = [script](const std::string& udid, std::stop_token) { return script->run("boot", udid); };
    client.shutdown = [script](const std::string& udid, std::stop_token) { return script->run("shutdown", udid); };
    client.erase = [script](const std::string& udid, std::stop_token) { return script->run("erase", udid); };
    client.openApp = [script](const std::optional<std::string>& udid, std::stop_token) {
      return script->run("openApp", udid.value_or(""));
    };
    client.list = [script](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
      if (auto done = script->run("list", ""); !done) return Failure{done.error()};
      return script->listed;
    };
  }

  SimulatorClient::Done run(const std::string& name, const std::string& udid) {
    std::lock_guard lock(mutex);
    calls.push_back(udid.empty() ? name : name + " " + udid);
    if (failing == name) return SimulatorClient::Done::failure(SimulatorError::commandFailed(name + " went wrong"));
    return std::monostate{};
  }
};

std::string failureText(const std::string& step) { return SimulatorError::commandFailed(step + " went wrong").description(); }

const std::vector<Simulator> listedAfterwards = {Simulator{"SIM-1", "iPhone 16", "iOS 17.5", Simulator::State::booted, true}};

TEST(ProjectFeatureSimulator, BootOpensTheSimulatorAppAndRefreshesTheList) {
  struct Case {
    std::string failing;
    std::vector<std::string> calls;
  };
  std::vector<Case> cases = {
      {"", {"boot SIM-1", "openApp SIM-1", "list"}},
      {"boot", {"boot SIM-1"}},
      {"openApp", {"boot SIM-1", "openApp SIM-1"}},
      {"list", {"boot SIM-1", "openApp SIM-1", "list"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("failing: " + c.failing);
    ProjectHarness h;
    auto script = std::make_shared<SimctlScript>();
    script->failing = c.failing;
    script->listed = listedAfterwards;
    SimctlScript::install(script, h.deps.simulatorClient);
    auto initial = h.state();
    initial.project.destinationUDID = "SIM-1";
    initial.isLoadingMetadata = true;
    auto store = h.store(initial);
    store->send(PF::BootSimulatorTapped{});
    if (c.failing.empty()) {
      store->receive(PF::SimulatorsResponse{listedAfterwards},
                     [](PF::State& s) { s.availableSimulators.append(listedAfterwards[0]); });
    } else {
      store->receive(PF::MetadataFailed{failureText(c.failing)}, [&](PF::State& s) {
        s.isLoadingMetadata = false;
        s.statusMessage = failureText(c.failing);
      });
    }
    store->finish();
    EXPECT_EQ(script->calls, c.calls);
  }
}

TEST(ProjectFeatureSimulator, WithoutADestination) {
  ProjectHarness h;  // any client call fails the test
  auto store = h.store(h.state());
  store->send(PF::EraseSimulatorTapped{});
  store->send(PF::BootSimulatorTapped{}, [](PF::State& s) { s.statusMessage = "Pick a simulator first."; });
  store->finish();
}

TEST(ProjectFeatureSimulator, BootPassesAnyDestinationToSimctl) {
  ProjectHarness h;
  auto script = std::make_shared<SimctlScript>();
  script->failing = "boot";
  SimctlScript::install(script, h.deps.simulatorClient);
  auto initial = h.state();
  initial.project.destinationUDID = Project::macDestinationID;
  auto store = h.store(initial);
  store->send(PF::BootSimulatorTapped{});
  store->receive(PF::MetadataFailed{failureText("boot")}, [](PF::State& s) { s.statusMessage = failureText("boot"); });
  store->finish();
  EXPECT_EQ(script->calls, std::vector<std::string>{std::string("boot ") + Project::macDestinationID});
}

// The window comes up on the destination when that is a listed simulator; a device, this Mac or nothing picked
// name no simulator to show.
TEST(ProjectFeatureSimulator, OpeningTheSimulatorAppReportsNothing) {
  struct Case {
    std::optional<std::string> destination;
    std::string call;
  };
  for (const Case& c : {Case{"SIM-1", "openApp SIM-1"}, Case{"SIM-GONE", "openApp"},
                        Case{std::string(Project::macDestinationID), "openApp"}, Case{std::nullopt, "openApp"}}) {
    for (std::string failing : {"", "openApp"}) {
      SCOPED_TRACE(c.destination.value_or("no destination") + (failing.empty() ? "" : ", failing"));
      ProjectHarness h;
      auto script = std::make_shared<SimctlScript>();
      script->failing = failing;
      SimctlScript::install(script, h.deps.simulatorClient);
      auto initial = h.state();
      initial.project.destinationUDID = c.destination;
      initial.availableSimulators.append(listedAfterwards[0]);
      auto store = h.store(initial);
      store->send(PF::OpenSimulatorAppTapped{});
      store->finish();
      EXPECT_EQ(script->calls, std::vector<std::string>{c.call});
    }
  }
}

TEST(ProjectFeatureSimulator, EraseShutsDownErasesAndForgetsTheMemoryReduction) {
  struct Case {
    std::string failing;
    bool consoleOpen;
    std::vector<std::string> calls;
  };
  std::vector<Case> cases = {
      {"", false, {"shutdown SIM-1", "erase SIM-1", "list"}},
      {"", true, {"shutdown SIM-1", "erase SIM-1", "list"}},
      {"shutdown", false, {"shutdown SIM-1"}},
      {"erase", false, {"shutdown SIM-1", "erase SIM-1"}},
      {"list", false, {"shutdown SIM-1", "erase SIM-1", "list"}},
  };
  const std::string erased = "Erased simulator content & settings.";
  for (const auto& c : cases) {
    SCOPED_TRACE("failing: " + c.failing + (c.consoleOpen ? ", console open" : ""));
    ProjectHarness h;
    auto script = std::make_shared<SimctlScript>();
    script->failing = c.failing;
    script->listed = listedAfterwards;
    SimctlScript::install(script, h.deps.simulatorClient);
    auto initial = h.state();
    initial.project.destinationUDID = "SIM-1";
    initial.phase = BuildPhase::building;  // not refused while busy
    initial.isLogExpanded = c.consoleOpen;
    initial.logTail = c.consoleOpen ? "line\n" : "";
    auto store = h.store(initial);
    store->send(PF::EraseSimulatorTapped{});
    if (c.failing == "shutdown" || c.failing == "erase") {
      store->receive(PF::MetadataFailed{failureText(c.failing)}, [&](PF::State& s) { s.statusMessage = failureText(c.failing); });
    } else {
      store->receive(PF::SlimStatusLoaded{{{"SIM-1", SimulatorSlimStatus{0, std::nullopt}}}});
      store->receive(PF::ResetResponse{erased}, [&](PF::State& s) {
        s.statusMessage = erased;
        if (c.consoleOpen) s.logTail += "\u2022 " + erased + "\n";
      });
      if (c.failing == "list")
        store->receive(PF::MetadataFailed{failureText("list")}, [&](PF::State& s) { s.statusMessage = failureText("list"); });
      else
        store->receive(PF::SimulatorsResponse{listedAfterwards},
                       [](PF::State& s) { s.availableSimulators.append(listedAfterwards[0]); });
    }
    store->finish();
    EXPECT_EQ(script->calls, c.calls);
  }
}

}  // namespace
}  // namespace corvale
