// The reset ladder: confirmation of the drastic steps, the running status, and each step's result.
#include "features/ProjectFeature.h"

namespace corvale {

using Action = ProjectFeature::Action;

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

Effect<Action> ProjectFeature::on(State& state, const ResetCancelled&) const {
  state.pendingReset.reset();
  return E::none();
}

}  // namespace corvale
