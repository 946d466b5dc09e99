// Maintenance of the destination simulator: boot it, bring up the Simulator app, erase it.
#include "features/ProjectFeature.h"

namespace corvale {

using Action = ProjectFeature::Action;

Effect<Action> ProjectFeature::on(State& state, const BootSimulatorTapped&) const {
  if (!state.project.destinationUDID) {
    state.statusMessage = "Pick a simulator first.";
    return E::none();
  }
  return bootEffect(*state.project.destinationUDID);
}

// The window comes up on the destination when it is a listed simulator, else on whatever it showed last.
Effect<Action> ProjectFeature::on(State& state, const OpenSimulatorAppTapped&) const {
  auto simulator = state.selectedSimulator();
  return openSimulatorAppEffect(simulator ? std::optional(simulator->id) : std::nullopt);
}

Effect<Action> ProjectFeature::on(State& state, const EraseSimulatorTapped&) const {
  if (!state.project.destinationUDID) return E::none();
  return eraseEffect(*state.project.destinationUDID);
}

// The destination id goes to simctl as it is: for the Mac or a device, simctl's refusal becomes the status.
Effect<Action> ProjectFeature::bootEffect(const std::string& udid) const {
  return E::run([simulators = m_simulatorClient, udid](const Send<Action>& send) {
    if (auto booted = simulators.boot(udid, send.token()); !booted) return send(MetadataFailed{booted.error().description()});
    if (auto opened = simulators.openApp(udid, send.token()); !opened) return send(MetadataFailed{opened.error().description()});
    auto list = simulators.list(send.token());
    if (!list) return send(MetadataFailed{list.error().description()});
    send(SimulatorsResponse{std::move(*list)});
  });
}

Effect<Action> ProjectFeature::openSimulatorAppEffect(std::optional<std::string> udid) const {
  return E::run([simulators = m_simulatorClient, udid = std::move(udid)](const Send<Action>& send) {
    simulators.openApp(udid, send.token());  // nothing to report either way
  });
}

Effect<Action> ProjectFeature::eraseEffect(const std::string& udid) const {
  return E::run([simulators = m_simulatorClient, udid](const Send<Action>& send) {
    if (auto down = simulators.shutdown(udid, send.token()); !down) return send(MetadataFailed{down.error().description()});
    if (auto erased = simulators.erase(udid, send.token()); !erased) return send(MetadataFailed{erased.error().description()});
    // Nothing is switched off on an erased simulator, and its footprint is unknown until measured again.
    send(SlimStatusLoaded{{{udid, SimulatorSlimStatus{0, std::nullopt}}}});
    send(ResetResponse{"Erased simulator content & settings."});
    auto list = simulators.list(send.token());
    if (!list) return send(MetadataFailed{list.error().description()});
    send(SimulatorsResponse{std::move(*list)});
  });
}

}  // namespace corvale
