// Simulator preparation beside a Build & Run, and the user's reduce and restore requests.
#include "features/ProjectFeature.h"

#include "models/SlimCategory.h"
#include "support/FormatByteCount.h"

namespace corvale {

namespace {

using Action = ProjectFeature::Action;

bool runtimeSupportsSlimming(const Simulator& simulator) {
  auto major = simulator.runtimeMajorVersion();
  return major && *major >= 18;
}

std::optional<SimulatorFootprint> footprintOf(const SlimClient& slim, const std::string& udid, std::stop_token token) {
  auto measured = slim.measure({udid}, std::move(token));
  auto it = measured.find(udid);
  return it == measured.end() ? std::nullopt : std::optional(it->second);
}

}  // namespace

std::optional<SlimPlan> ProjectFeature::makeSlimPlan(const State& state, const std::optional<std::string>& destination) const {
  const Simulator* simulator = destination ? state.availableSimulators.find(*destination) : nullptr;
  if (!simulator) return std::nullopt;
  SlimSettings settings = state.slimSettings.get();
  return SlimPlan{
      .udid = simulator->id,
      .isEnabled = settings.isEnabled,
      .runtimeSupportsSlimming = runtimeSupportsSlimming(*simulator),
      .keptCategoryIDs = settings.keptCategoryIDs,
      .otherNeeds = otherProjectsNeeds(simulator->id, state),
      .cachedNeeds = state.project.cachedSimulatorNeeds,
  };
}

std::set<SlimNeed> ProjectFeature::otherProjectsNeeds(const std::string& simulatorID, const State& state) {
  std::set<SlimNeed> needs;
  for (const Project& other : state.allProjects.get()) {
    if (other.destinationUDID != simulatorID || other.id == state.project.id) continue;
    needs.merge(needsFromRawValues(other.cachedSimulatorNeeds));
  }
  return needs;
}

bool ProjectFeature::reduceBeforeRun(const SlimClient& slim, const std::string& udid, const std::set<std::string>& labels,
                                     const Send<Action>& send) {
  auto outcome = slim.ensure(udid, labels, [&](const std::string& text) { send(SlimProgress{text}); }, send.token());
  if (send.cancelled()) return false;
  if (!outcome) send(SlimProgress{"Memory reduction skipped: " + outcome.error().description()});
  return true;
}

Effect<Action> ProjectFeature::prepareSimulator(const UUID&, const SlimPlan& plan) const {
  return E::run([slim = m_slimClient, simulators = m_simulatorClient, plan](const Send<Action>& send) {
    // Without the app's needs a reduction could switch off what it uses; its first install reduces instead.
    if (plan.isEnabled && plan.runtimeSupportsSlimming && plan.cachedNeeds) {
      std::set<SlimNeed> needs = needsFromRawValues(plan.cachedNeeds);
      needs.insert(plan.otherNeeds.begin(), plan.otherNeeds.end());
      reduceBeforeRun(slim, plan.udid, SlimCategory::labelsToDisable(plan.keptCategoryIDs, needs), send);
      return;
    }
    simulators.boot(plan.udid, send.token());  // only so it is up when the build ends; a failure shows later
  });
}

Effect<Action> ProjectFeature::on(State& state, const SlimSimulatorTapped&) const {
  auto simulator = state.selectedSimulator();
  if (!simulator) {
    state.statusMessage = "Pick a simulator first.";
    return E::none();
  }
  std::set<SlimNeed> needs = needsFromRawValues(state.project.cachedSimulatorNeeds);
  needs.merge(otherProjectsNeeds(simulator->id, state));
  auto labels = SlimCategory::labelsToDisable(state.slimSettings.get().keptCategoryIDs, needs);
  return startSlim(state, *simulator, std::move(labels));
}

Effect<Action> ProjectFeature::on(State& state, const RestoreSimulatorTapped&) const {
  auto simulator = state.selectedSimulator();
  if (!simulator) {
    state.statusMessage = "Pick a simulator first.";
    return E::none();
  }
  return startSlim(state, *simulator, {});
}

Effect<Action> ProjectFeature::startSlim(State& state, const Simulator& simulator, std::set<std::string> labels) const {
  if (!runtimeSupportsSlimming(simulator)) {
    state.statusMessage = "Reducing memory on " + simulator.name + " \u00b7 " + simulator.runtimeName +
                          " needs an iOS 18 or newer runtime \u2014 older ones forget the change on reboot.";
    return E::none();
  }
  if (isBusy(state.phase)) {
    state.statusMessage = "Reducing memory restarts the simulator \u2014 stop the current build or run first.";
    return E::none();
  }
  if (state.isSlimming) return E::none();

  state.isSlimming = true;
  bool restore = labels.empty();
  state.statusMessage = (restore ? "Restoring background services on " : "Reducing memory on ") + simulator.name + "\u2026";
  return slimEffect(simulator, std::move(labels), restore).cancellable(CancelIDs::slim(state.project.id), true);
}

Effect<Action> ProjectFeature::slimEffect(const Simulator& simulator, std::set<std::string> labels, bool restore) const {
  return E::run([slim = m_slimClient, simulators = m_simulatorClient, simulator, labels = std::move(labels),
                 restore](const Send<Action>& send) {
    std::optional<SimulatorFootprint> before;
    if (simulator.state == Simulator::State::booted) before = footprintOf(slim, simulator.id, send.token());

    auto outcome = slim.ensure(simulator.id, labels, [&](const std::string& text) { send(SlimProgress{text}); }, send.token());
    if (!outcome) {
      send(SlimFailed{outcome.error().description()});
    } else {
      auto after = footprintOf(slim, simulator.id, send.token());
      send(SlimFinished{slimResultMessage(simulator.name, restore, outcome->changed, outcome->disabledCount, before, after)});
      // The change restarted the simulator, which closes its window.
      if (outcome->changed) simulators.openApp(simulator.id, send.token());
    }

    if (auto listed = simulators.list(send.token())) send(SimulatorsResponse{std::move(*listed)});
  });
}

std::string ProjectFeature::slimResultMessage(const std::string& name, bool restore, bool changed, int disabledCount,
                                              const std::optional<SimulatorFootprint>& before,
                                              const std::optional<SimulatorFootprint>& after) {
  std::string count = std::to_string(disabledCount);
  std::string text;
  if (restore)
    text = changed ? "Restored all background services on " + name + "."
                   : name + " already runs the full set of background services.";
  else
    text = changed ? "Reduced memory on " + name + ": " + count + " background services off."
                   : name + " already runs with reduced memory (" + count + " services off).";

  if (!after) return text;
  if (before && changed)
    return text + " " + std::to_string(before->processes) + " \u2192 " + std::to_string(after->processes) + " processes, " +
           formatMemoryByteCount(before->bytes) + " \u2192 " + formatMemoryByteCount(after->bytes) + " right after boot.";
  return text + " " + std::to_string(after->processes) + " processes, " + formatMemoryByteCount(after->bytes) + ".";
}

Effect<Action> ProjectFeature::on(State& state, const SlimProgress& progress) const {
  state.statusMessage = progress.message;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const SlimFinished& finished) const {
  state.isSlimming = false;
  state.statusMessage = finished.message;
  if (state.isLogExpanded) appendLog(state, "\u2022 " + finished.message);
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const SlimFailed& failed) const {
  state.isSlimming = false;
  state.statusMessage = "Memory reduction failed: " + failed.message;
  if (state.isLogExpanded) appendLog(state, "\u2022 Memory reduction failed: " + failed.message);
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const SlimStatusLoaded& loaded) const {
  state.slimStatus.withLock([&](SlimStatusMap& statuses) { mergeSlimStatus(statuses, loaded.statuses); });
  return E::none();
}

}  // namespace corvale
