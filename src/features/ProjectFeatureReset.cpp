// The reset ladder: confirmation of the drastic steps, the running status, and each step's result.
#include "features/ProjectFeature.h"

namespace corvale {

using Action = ProjectFeature::Action;

Effect<Action> ProjectFeature::on(State& state, const ResetTapped& tapped) const {
  if (needsConfirmation(tapped.kind)) {
    state.pendingReset = tapped.kind;  // the view asks; the answer comes back as confirmed or cancelled
    return E::none();
  }
  return startReset(state, tapped.kind);
}

Effect<Action> ProjectFeature::on(State& state, const ResetConfirmed&) const {
  if (!state.pendingReset) return E::none();
  ResetKind kind = *state.pendingReset;
  state.pendingReset.reset();
  return startReset(state, kind);
}

Effect<Action> ProjectFeature::on(State& state, const ResetCancelled&) const {
  state.pendingReset.reset();
  return E::none();
}

Effect<Action> ProjectFeature::startReset(State& state, ResetKind kind) const {
  state.statusMessage = "Running " + std::string(title(kind)) + "\u2026";
  return resetEffect(kind, state.project);
}

// No cancellation id: Stop and a closed view leave a running step alone, and it still reports.
Effect<Action> ProjectFeature::resetEffect(ResetKind kind, const Project& project) const {
  return E::run([reset = m_resetClient, kind, project](const Send<Action>& send) {
    auto summary = [&]() -> ResetClient::Summary {
      switch (kind) {
        case ResetKind::resolve: return reset.resolvePackages(project, send.token());
        case ResetKind::clean: return reset.clean(project, send.token());
        case ResetKind::derivedData: return reset.clearDerivedData(project, send.token());
        case ResetKind::packages: return reset.resetPackages(project, send.token());
        case ResetKind::spmCache: return reset.clearGlobalSPMCache(send.token());
        case ResetKind::killStuck: return reset.killStuckProcesses(send.token());
      }
      return Failure{XcodeError::commandFailed("unknown reset step")};
    }();
    if (summary) send(ResetResponse{*summary});
    else send(ResetFailed{summary.error().description()});
  });
}

Effect<Action> ProjectFeature::on(State& state, const ResetResponse& response) const {
  state.statusMessage = response.summary;
  if (state.isLogExpanded) appendLog(state, "\u2022 " + response.summary);
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const ResetFailed& failed) const {
  state.statusMessage = "Reset failed: " + failed.message;
  if (state.isLogExpanded) appendLog(state, "\u2022 Reset failed: " + failed.message);
  return E::none();
}

}  // namespace corvale
