#include "ProjectFeatureHarness.h"

#include <gtest/gtest.h>

#include <mutex>

namespace corvale {
namespace {

using testing::ProjectHarness;
using PF = ProjectFeature;

// Each rung records what it was given and answers with a summary, or fails for the kinds the test names.
struct ResetScript {
  std::mutex mutex;
  std::vector<std::string> calls;  // "clean /Users/dev/Shop/Shop.xcodeproj", "spmCache"
  std::optional<ResetKind> failing;

  ResetClient::Summary answer(ResetKind kind, const Project* project) {
    std::lock_guard lock(mutex);
    calls.push_back(std::string(rawValue(kind)) + (project ? " " + project->path : ""));
    if (failing == kind) return Failure{XcodeError::launchFailed("No such file or directory")};
    return "Did " + std::string(rawValue(kind)) + ".";
  }

  static void install(const std::shared_ptr<ResetScript>& script, ResetClient& client) {
    auto withProject = [script](ResetKind kind) {
      return [script, kind](const Project& project, std::stop_token) { return script->answer(kind, &project); };
    };
    auto alone = [script](ResetKind kind) {
      return [script, kind](std::stop_token) { return script->answer(kind, nullptr); };
    };
    client.resolvePackages = withProject(ResetKind::resolve);
    client.clean = withProject(ResetKind::clean);
    client.clearDerivedData = withProject(ResetKind::derivedData);
    client.resetPackages = withProject(ResetKind::packages);
    client.clearGlobalSPMCache = alone(ResetKind::spmCache);
    client.killStuckProcesses = alone(ResetKind::killStuck);
  }
};

TEST(ProjectFeatureReset, EveryStepShowsItsRunningStatusThenItsSummary) {
  struct Case {
    ResetKind kind;
    std::string running;
    bool asks;
    std::string call;
  };
  const std::string path = ProjectHarness::sampleProject().path;
  std::vector<Case> cases = {
      {ResetKind::resolve, "Running Resolve Packages\u2026", false, "resolve " + path},
      {ResetKind::clean, "Running Clean Build Folder\u2026", false, "clean " + path},
      {ResetKind::derivedData, "Running Clear DerivedData\u2026", false, "derivedData " + path},
      {ResetKind::packages, "Running Reset Package Caches\u2026", false, "packages " + path},
      {ResetKind::spmCache, "Running Clear Global SPM Cache\u2026", true, "spmCache"},
      {ResetKind::killStuck, "Running Kill Stuck Processes\u2026", true, "killStuck"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(rawValue(c.kind)));
    ProjectHarness h;
    auto script = std::make_shared<ResetScript>();
    ResetScript::install(script, h.deps.resetClient);
    auto initial = h.state();
    initial.phase = BuildPhase::building;  // a step may run beside a build
    auto store = h.store(initial);
    if (c.asks) {
      store->send(PF::ResetTapped{c.kind}, [&](PF::State& s) { s.pendingReset = c.kind; });
      store->settle();
      EXPECT_TRUE(script->calls.empty());
      store->send(PF::ResetConfirmed{}, [&](PF::State& s) {
        s.pendingReset.reset();
        s.statusMessage = c.running;
      });
    } else {
      store->send(PF::ResetTapped{c.kind}, [&](PF::State& s) { s.statusMessage = c.running; });
    }
    std::string summary = "Did " + std::string(rawValue(c.kind)) + ".";
    store->receive(PF::ResetResponse{summary}, [&](PF::State& s) { s.statusMessage = summary; });
    store->finish();
    EXPECT_EQ(script->calls, std::vector<std::string>{c.call});
  }
}

TEST(ProjectFeatureReset, ADeclinedOrMissingConfirmationRunsNothing) {
  ProjectHarness h;  // any reset call fails the test
  auto store = h.store(h.state());
  store->send(PF::ResetConfirmed{});
  store->send(PF::ResetTapped{ResetKind::spmCache}, [](PF::State& s) { s.pendingReset = ResetKind::spmCache; });
  // Asking again for another drastic step replaces the waiting one.
  store->send(PF::ResetTapped{ResetKind::killStuck}, [](PF::State& s) { s.pendingReset = ResetKind::killStuck; });
  store->send(PF::ResetCancelled{}, [](PF::State& s) { s.pendingReset.reset(); });
  store->send(PF::ResetConfirmed{});
  store->finish();
}

TEST(ProjectFeatureReset, AFailedStepIsReportedAndTheNextOneRunsAtOnce) {
  for (bool consoleOpen : {false, true}) {
    SCOPED_TRACE(consoleOpen ? "console open" : "console closed");
    ProjectHarness h;
    auto script = std::make_shared<ResetScript>();
    script->failing = ResetKind::derivedData;
    ResetScript::install(script, h.deps.resetClient);
    auto initial = h.state();
    initial.isLogExpanded = consoleOpen;
    initial.logTail = consoleOpen ? "earlier\n" : "";
    auto store = h.store(initial);
    store->send(PF::ResetTapped{ResetKind::derivedData}, [](PF::State& s) { s.statusMessage = "Running Clear DerivedData\u2026"; });
    store->receive(PF::ResetFailed{"No such file or directory"}, [&](PF::State& s) {
      s.statusMessage = "Reset failed: No such file or directory";
      if (consoleOpen) s.logTail += "\u2022 Reset failed: No such file or directory\n";
    });
    store->send(PF::ResetTapped{ResetKind::clean}, [](PF::State& s) { s.statusMessage = "Running Clean Build Folder\u2026"; });
    store->receive(PF::ResetResponse{"Did clean."}, [&](PF::State& s) {
      s.statusMessage = "Did clean.";
      if (consoleOpen) s.logTail += "\u2022 Did clean.\n";
    });
    store->finish();
  }
}

TEST(ProjectFeatureReset, StopLeavesARunningStepAlone) {
  ProjectHarness h;
  auto gate = std::make_shared<TestGate>(h.clock->parking());
  h.deps.resetClient.clean = [gate](const Project&, std::stop_token token) -> ResetClient::Summary {
    gate->wait(token);
    return std::string("Cleaned.");
  };
  auto store = h.store(h.state());
  store->send(PF::ResetTapped{ResetKind::clean}, [](PF::State& s) { s.statusMessage = "Running Clean Build Folder\u2026"; });
  store->settle();
  store->send(PF::StopTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::cancelled;
    s.lastFinishedAt = testing::testDate();
    s.statusMessage = "Stopped.";
  });
  gate->open();
  store->receive(PF::ResetResponse{"Cleaned."}, [](PF::State& s) { s.statusMessage = "Cleaned."; });
  store->finish();
}

}  // namespace
}  // namespace corvale
