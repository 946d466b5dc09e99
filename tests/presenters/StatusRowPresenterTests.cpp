#include "presenters/StatusRowPresenter.h"
#include "presenters/PresenterState.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::presenterState;
using Status = StatusRowPresenter;

TEST(StatusRowPresenter, PhaseMarkTitlePulseAndElapsed) {
  struct Case {
    BuildPhase phase;
    double elapsed;
    SymbolMark mark;
    std::string title;
    bool pulsing;
    std::optional<std::string> elapsedText;
  };
  std::vector<Case> cases = {
      {BuildPhase::idle, 0, {"circle", "gray"}, "Idle", false, std::nullopt},
      {BuildPhase::building, 0, {"circle.dotted", "blue"}, "Building…", true, "0.0s"},
      {BuildPhase::resolvingPackages, 2, {"circle.dotted", "blue"}, "Resolving packages…", true, "2.0s"},
      {BuildPhase::running, 125.7, {"play.circle.fill", "green"}, "Running", true, "2m 5s"},
      {BuildPhase::archiving, 60, {"shippingbox.fill", "purple"}, "Archiving…", true, "1m 0s"},
      {BuildPhase::succeeded, 41.26, {"checkmark.circle.fill", "green"}, "Succeeded", false, "41.3s"},
      {BuildPhase::failed, 3599.9, {"xmark.circle.fill", "red"}, "Failed", false, "59m 59s"},
      {BuildPhase::cancelled, 59.96, {"stop.circle.fill", "orange"}, "Stopped", false, "60.0s"},
  };
  for (const auto& c : cases) {
    auto state = presenterState();
    state.phase = c.phase;
    state.elapsed = c.elapsed;
    auto row = Status::row(state);
    EXPECT_EQ(row.mark, c.mark) << c.title;
    EXPECT_EQ(row.title, c.title);
    EXPECT_EQ(row.pulsing, c.pulsing) << c.title;
    EXPECT_EQ(row.elapsed, c.elapsedText) << c.title;
  }
}

TEST(StatusRowPresenter, CountsErrorsAndWarningsButNotNotes) {
  auto state = presenterState();
  auto issue = [](IssueSeverity severity, std::string message) {
    return BuildIssue{UUID::random(), severity, std::nullopt, std::nullopt, std::nullopt, std::move(message)};
  };
  state.issues.append(issue(IssueSeverity::note, "n"));
  auto row = Status::row(state);
  EXPECT_EQ(row.errors, 0);
  EXPECT_EQ(row.warnings, 0);
  for (auto [severity, message] : {std::pair{IssueSeverity::warning, "w1"}, {IssueSeverity::error, "e"},
                                   {IssueSeverity::warning, "w2"}, {IssueSeverity::warning, "w3"}})
    state.issues.append(issue(severity, message));
  state.statusMessage = "Build failed.";
  row = Status::row(state);
  EXPECT_EQ(row.errors, 1);
  EXPECT_EQ(row.warnings, 3);
  EXPECT_EQ(row.message, "Build failed.");
}

TEST(StatusRowPresenter, SimulatorControlsFollowTheSelectionItsStateAndCanSlim) {
  struct Case {
    const char* name;
    std::optional<std::string> destination;
    Simulator::State simulatorState;
    std::string runtime;
    BuildPhase phase;
    bool boot, menu, slim;
  };
  std::vector<Case> cases = {
      {"nothing chosen", std::nullopt, Simulator::State::shutdown, "iOS 18.2", BuildPhase::idle, false, false, false},
      {"the Mac", Project::macDestinationID, Simulator::State::shutdown, "iOS 18.2", BuildPhase::idle, false, false, false},
      {"shut down", "SIM", Simulator::State::shutdown, "iOS 18.2", BuildPhase::idle, true, true, true},
      {"booted", "SIM", Simulator::State::booted, "iOS 18.2", BuildPhase::idle, false, true, true},
      {"iOS 17", "SIM", Simulator::State::booted, "iOS 17.5", BuildPhase::idle, false, true, false},
      {"running", "SIM", Simulator::State::booted, "iOS 18.2", BuildPhase::running, false, true, false},
  };
  for (const auto& c : cases) {
    auto state = presenterState();
    state.availableSimulators.append(testing::simulator("SIM", "iPhone 16", c.runtime, c.simulatorState));
    state.project.destinationUDID = c.destination;
    state.phase = c.phase;
    auto controls = Status::simulatorControls(state);
    EXPECT_EQ(controls.bootEnabled, c.boot) << c.name;
    EXPECT_EQ(controls.maintenanceEnabled, c.menu) << c.name;
    EXPECT_EQ(controls.reduceEnabled, c.slim) << c.name;
    EXPECT_EQ(controls.restoreEnabled, c.slim) << c.name;
  }
}

TEST(StatusRowPresenter, FootprintSummary) {
  struct Case {
    SimulatorSlimStatus status;
    std::optional<std::string> summary;
  };
  std::vector<Case> cases = {
      {{}, std::nullopt},
      {{0, std::nullopt}, "Full background services"},
      {{12, std::nullopt}, "Reduced memory \u2014 12 background services off"},
      {{std::nullopt, SimulatorFootprint{1, 1024}}, "1 processes, 1 KB"},
      {{12, SimulatorFootprint{38, 1288490189}},
       "Reduced memory \u2014 12 background services off \u00b7 38 processes, 1.2 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(Status::footprintSummary(c.status), c.summary);

  auto state = presenterState();
  state.project.destinationUDID = "SIM";
  state.availableSimulators.append(testing::simulator("SIM", "iPhone 16", "iOS 18.2"));
  EXPECT_FALSE(Status::simulatorControls(state).summary) << "no status recorded";
  state.slimStatus.set({{"SIM", {0, std::nullopt}}});
  EXPECT_EQ(Status::simulatorControls(state).summary, "Full background services");
}

}  // namespace
}  // namespace corvale
