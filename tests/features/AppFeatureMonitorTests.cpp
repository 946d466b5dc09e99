#include "AppFeatureHarness.h"

#include "models/SlimCategory.h"
#include "support/ToolNoise.h"

#include <deque>
#include <gtest/gtest.h>
#include <mutex>

namespace corvale::testing {
namespace {

using AF = AppFeature;
using Listing = Result<std::vector<Simulator>, SimulatorError>;
using Footprints = std::map<std::string, SimulatorFootprint>;

Simulator simulator(std::string id, std::string runtime, Simulator::State state = Simulator::State::booted) {
  return Simulator{.id = id, .name = "iPhone " + id, .runtimeName = std::move(runtime), .state = state};
}

// simctl's answers, one per poll, and the booted lists the footprint walk was asked for.
struct ScriptedSimulators {
  std::mutex mutex;
  std::deque<Listing> listings;
  std::vector<std::vector<std::string>> measured;
  std::shared_ptr<TestGate> gate;  // when set, the next listing waits here
  int polls = 0;

  void install(AppHarness& h, std::shared_ptr<ScriptedSimulators> self) {
    h.deps.simulatorClient.list = [self](std::stop_token token) -> Listing {
      std::shared_ptr<TestGate> gate;
      {
        std::lock_guard lock(self->mutex);
        ++self->polls;
        gate = std::exchange(self->gate, nullptr);
      }
      if (gate) gate->wait(token);
      std::lock_guard lock(self->mutex);
      Listing next = self->listings.front();
      self->listings.pop_front();
      return next;
    };
    h.deps.slimClient.measure = [self](const std::vector<std::string>& udids, std::stop_token) {
      std::lock_guard lock(self->mutex);
      self->measured.push_back(udids);
      Footprints footprints;
      for (const auto& udid : udids) footprints[udid] = {.processes = 40, .bytes = 1'000'000 * std::int64_t(udid.size())};
      return footprints;
    };
  }
  int pollCount() {
    std::lock_guard lock(mutex);
    return polls;
  }
};

TEST(AppFeatureMonitor, ProbeCandidatesAreBootedSimulatorsOnIOS18OrLaterWithoutACount) {
  SlimStatusMap statuses{{"KNOWN", {.disabledCount = 4}}, {"MEASURED", {.footprint = SimulatorFootprint{3, 100}}}};
  std::vector<Simulator> simulators = {
      simulator("NEW", "iOS 18.2"),
      simulator("OLD", "iOS 17.5"),
      simulator("OFF", "iOS 18.2", Simulator::State::shutdown),
      simulator("BOOTING", "iOS 26.0", Simulator::State::booting),
      simulator("KNOWN", "iOS 18.0"),
      simulator("MEASURED", "iOS 26.0"),
      simulator("UNNUMBERED", "iOS"),
      simulator("WORDY", "iOS beta"),
  };
  EXPECT_EQ(AF::probeCandidates(simulators, statuses), (std::vector<std::string>{"NEW", "MEASURED"}));
}

TEST(AppFeatureMonitor, PollsAtOnceThenEveryTenSecondsAndAFailedListingKeepsWhatWasSeen) {
  AppHarness h;
  auto sims = std::make_shared<ScriptedSimulators>();
  sims->install(h, sims);
  std::vector<Simulator> first = {simulator("A", "iOS 17.5"), simulator("B", "iOS 17.0", Simulator::State::shutdown)};
  std::vector<Simulator> later = {simulator("A", "iOS 17.5", Simulator::State::shutdown), first[1]};
  sims->listings = {first, Failure{SimulatorError::commandFailed("CoreSimulator is out of date")},
                    Failure{SimulatorError::unreadableListing(simctlRelocatedLine + "\n")}, later};
  auto initial = h.state();
  initial.slimStatus.set({{"A", {.disabledCount = 3}}, {"GONE", {.footprint = SimulatorFootprint{2, 5}}}});
  auto store = h.store(initial);

  store->send(AF::OnAppear{}, [](AF::State& s) { s.activeSheet = AF::ActiveSheet::onboarding; });
  store->receiveInAnyOrder({AF::UpdateRequirementLoaded{}, AF::SimulatorsMonitored{first},
                            AF::SimulatorFootprintsMeasured{{{"A", {40, 1'000'000}}}}},
                           [&](AF::State& s) { s.simulators = first; });
  EXPECT_EQ(store->state().slimStatus.get(),
            (SlimStatusMap{{"A", {.disabledCount = 3, .footprint = SimulatorFootprint{40, 1'000'000}}}, {"GONE", {}}}));

  h.clock->advance(std::chrono::seconds(9));
  EXPECT_EQ(sims->pollCount(), 1);
  h.clock->advance(std::chrono::seconds(1));   // simctl fails: nothing is sent, nothing measured
  h.clock->advance(std::chrono::seconds(10));  // nothing readable in its output: the same
  h.clock->advance(std::chrono::seconds(10));
  store->receive(AF::SimulatorsMonitored{later}, [&](AF::State& s) { s.simulators = later; });
  // Nothing booted: the map is sent empty, every footprint goes, the count stays.
  store->receive(AF::SimulatorFootprintsMeasured{});
  EXPECT_EQ(store->state().slimStatus.get(), (SlimStatusMap{{"A", {.disabledCount = 3}}, {"GONE", {}}}));
  EXPECT_EQ(sims->pollCount(), 4);
  EXPECT_EQ(sims->measured, (std::vector<std::vector<std::string>>{{"A"}, {}}));
  store->finishSkippingInFlightEffects();
}

TEST(AppFeatureMonitor, APollThatOverrunsTicksWaitsForTheNextTickAheadWithoutCatchingUp) {
  AppHarness h;
  auto sims = std::make_shared<ScriptedSimulators>();
  sims->install(h, sims);
  sims->listings = {std::vector<Simulator>{}, std::vector<Simulator>{}, std::vector<Simulator>{}};
  auto store = h.store(h.state());
  store->send(AF::OnAppear{}, [](AF::State& s) { s.activeSheet = AF::ActiveSheet::onboarding; });
  store->receiveInAnyOrder({AF::UpdateRequirementLoaded{}, AF::SimulatorsMonitored{}, AF::SimulatorFootprintsMeasured{}});

  auto slowSimctl = store->makeGate();
  sims->gate = slowSimctl;
  h.clock->advance(std::chrono::seconds(10));  // the poll at 10 s hangs until 35 s
  h.clock->advance(std::chrono::seconds(25));
  slowSimctl->open();
  store->receive(AF::SimulatorsMonitored{});
  store->receive(AF::SimulatorFootprintsMeasured{});

  h.clock->advance(std::chrono::seconds(4));
  EXPECT_EQ(sims->pollCount(), 2);  // the ticks at 20 s and 30 s are gone
  h.clock->advance(std::chrono::seconds(1));
  store->receive(AF::SimulatorsMonitored{});
  store->receive(AF::SimulatorFootprintsMeasured{});
  EXPECT_EQ(sims->pollCount(), 3);
  store->finishSkippingInFlightEffects();
}

// Disabled launchd labels as a simulator reports them: `count` of the catalogue's and one it does not know.
std::set<std::string> disabledLabels(int count) {
  std::set<std::string> labels = {"com.example.not-in-the-catalogue"};
  for (const auto& label : SlimCategory::allLabels()) {
    if (count-- == 0) break;
    labels.insert(label);
  }
  return labels;
}

TEST(AppFeatureMonitor, TheProbeCountsCatalogueServicesAndRetriesOnlyWhatItCouldNotRead) {
  AppHarness h;
  auto reads = std::make_shared<std::vector<std::string>>();
  h.deps.slimClient.readDisabled = [reads](const std::string& udid, std::stop_token) -> Result<std::set<std::string>, SlimFailure> {
    reads->push_back(udid);
    if (udid == "B") return Failure{SlimFailure(SlimError::commandFailed("Could not print disabled services"))};
    return disabledLabels(2);
  };
  auto store = h.store(h.state());
  std::vector<Simulator> simulators = {simulator("A", "iOS 18.2"), simulator("B", "iOS 18.0"), simulator("C", "iOS 17.5")};

  store->send(AF::SimulatorsMonitored{simulators}, [&](AF::State& s) { s.simulators = simulators; });
  store->receive(AF::SimulatorServicesProbed{{{"A", 2}}});
  EXPECT_EQ(store->state().slimStatus.get(), (SlimStatusMap{{"A", {.disabledCount = 2}}}));
  store->finish();  // the probe ended after B failed

  store->send(AF::SimulatorsMonitored{simulators});
  store->finish();
  EXPECT_EQ(*reads, (std::vector<std::string>{"A", "B", "B"}));
}

TEST(AppFeatureMonitor, AProbeStillReadingFinishesItsListAndNoOtherStarts) {
  AppHarness h;
  auto reads = std::make_shared<std::vector<std::string>>();
  auto hungLaunchctl = std::make_shared<TestGate>(h.clock->parking());
  h.deps.slimClient.readDisabled = [reads, hungLaunchctl](const std::string& udid,
                                                          std::stop_token token) -> Result<std::set<std::string>, SlimFailure> {
    reads->push_back(udid);
    if (udid == "A") hungLaunchctl->wait(token);
    return disabledLabels(udid == "A" ? 1 : 3);
  };
  auto store = h.store(h.state());
  std::vector<Simulator> simulators = {simulator("A", "iOS 18.2"), simulator("B", "iOS 18.0")};

  store->send(AF::SimulatorsMonitored{simulators}, [&](AF::State& s) { s.simulators = simulators; });
  store->settle();
  store->send(AF::SimulatorsMonitored{simulators});
  hungLaunchctl->open();
  store->receive(AF::SimulatorServicesProbed{{{"A", 1}}});
  store->receive(AF::SimulatorServicesProbed{{{"B", 3}}});
  store->finish();
  EXPECT_EQ(*reads, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(store->state().slimStatus.get(), (SlimStatusMap{{"A", {.disabledCount = 1}}, {"B", {.disabledCount = 3}}}));
}

}  // namespace
}  // namespace corvale::testing
