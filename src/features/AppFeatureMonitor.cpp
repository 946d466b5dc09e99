// The simulator monitor and the service probe: what simulators exist, how much memory the booted ones take,
// and how many catalogue services are switched off in each.
#include "features/AppFeature.h"

#include "models/SlimCategory.h"

namespace corvale {

using Action = AppFeature::Action;

namespace {

// One poll: the list, then the footprints of the booted simulators. A failed listing sends nothing, so the root
// keeps what the last good poll found.
void pollSimulators(const SimulatorClient& simulators, const SlimClient& slim, const Send<Action>& send) {
  auto list = simulators.list(send.token());
  if (!list) return;
  std::vector<std::string> booted;
  for (const auto& simulator : *list)
    if (simulator.state == Simulator::State::booted) booted.push_back(simulator.id);
  send(AppFeature::SimulatorsMonitored{std::move(*list)});
  if (send.cancelled()) return;
  send(AppFeature::SimulatorFootprintsMeasured{slim.measure(booted, send.token())});
}

}  // namespace

// A poll at once, then one at every tick of a 10 s grid. A poll that overruns a tick is followed by the next
// tick still ahead, never by a burst of the ones it missed.
Effect<Action> AppFeature::simulatorMonitor() const {
  return E::run([clock = m_clock, simulators = m_simulatorClient, slim = m_slimClient](const Send<Action>& send) {
    pollSimulators(simulators, slim, send);
    Duration next = clock->now() + monitorInterval;
    while (!send.cancelled()) {
      if (!clock->sleepFor(next - clock->now(), send.token())) return;
      pollSimulators(simulators, slim, send);
      Duration now = clock->now();
      while (next <= now) next += monitorInterval;
    }
  });
}

// Reads one simulator after another and sends each count as soon as it is known; a failed read is skipped.
Effect<Action> AppFeature::serviceProbe(std::vector<std::string> udids) const {
  return E::run([slim = m_slimClient, probing = m_probing, udids = std::move(udids)](const Send<Action>& send) {
           struct Done {
             std::atomic<bool>& flag;
             ~Done() { flag.store(false); }
           } done{*probing};
           const auto& catalogue = SlimCategory::allLabels();
           for (const auto& udid : udids) {
             if (send.cancelled()) return;
             auto disabled = slim.readDisabled(udid, send.token());
             if (!disabled) continue;
             int count = 0;
             for (const auto& label : *disabled) count += catalogue.count(label) ? 1 : 0;
             send(SimulatorServicesProbed{{{udid, count}}});
           }
         })
      .cancellable(CancelIDs::serviceProbe(), true);
}

std::vector<std::string> AppFeature::probeCandidates(const std::vector<Simulator>& simulators, const SlimStatusMap& statuses) {
  std::vector<std::string> candidates;
  for (const auto& simulator : simulators) {
    if (simulator.state != Simulator::State::booted) continue;
    auto major = simulator.runtimeMajorVersion();
    if (!major || *major <= 17) continue;
    auto entry = statuses.find(simulator.id);
    if (entry == statuses.end() || !entry->second.disabledCount) candidates.push_back(simulator.id);
  }
  return candidates;
}

void AppFeature::applyFootprints(Shared<SlimStatusMap>& slimStatus, const std::map<std::string, SimulatorFootprint>& footprints) {
  slimStatus.withLock([&](SlimStatusMap& statuses) {
    for (const auto& [udid, footprint] : footprints) statuses[udid].footprint = footprint;
    for (auto& [udid, status] : statuses)
      if (!footprints.count(udid)) status.footprint.reset();
  });
}

void AppFeature::applyServiceCounts(Shared<SlimStatusMap>& slimStatus, const std::map<std::string, int>& counts) {
  slimStatus.withLock([&](SlimStatusMap& statuses) {
    for (const auto& [udid, count] : counts) statuses[udid].disabledCount = count;
  });
}

Effect<Action> AppFeature::on(State& state, const SimulatorsMonitored& monitored) const {
  state.simulators = monitored.simulators;
  auto candidates = probeCandidates(state.simulators, state.slimStatus.get());
  // A probe still reading finishes its own list; the candidates it misses are found again at the next poll.
  if (candidates.empty() || m_probing->load()) return E::none();
  m_probing->store(true);
  return serviceProbe(std::move(candidates));
}

Effect<Action> AppFeature::on(State& state, const SimulatorFootprintsMeasured& measured) const {
  applyFootprints(state.slimStatus, measured.footprints);
  return E::none();
}

Effect<Action> AppFeature::on(State& state, const SimulatorServicesProbed& probed) const {
  applyServiceCounts(state.slimStatus, probed.counts);
  return E::none();
}

}  // namespace corvale
