// Simulator preparation, memory-reduction actions, install and launch: not built yet, they change nothing.
#include "features/ProjectFeature.h"

namespace corvale {

using Action = ProjectFeature::Action;
#define CORVALE_PENDING(Case) \
  Effect<Action> ProjectFeature::on(State&, const Case&) const { return E::none(); }

CORVALE_PENDING(RunStarted)
CORVALE_PENDING(PipelineFailed)
CORVALE_PENDING(SlimProgress)
CORVALE_PENDING(SlimFinished)
CORVALE_PENDING(SlimFailed)
CORVALE_PENDING(SlimStatusLoaded)
CORVALE_PENDING(SimulatorNeedsInferred)
CORVALE_PENDING(InstallFinished)
CORVALE_PENDING(LaunchFinished)
CORVALE_PENDING(RunFinished)
CORVALE_PENDING(SlimSimulatorTapped)
CORVALE_PENDING(RestoreSimulatorTapped)

std::optional<SlimPlan> ProjectFeature::makeSlimPlan(const State&) const { return std::nullopt; }
Effect<Action> ProjectFeature::prepareSimulator(const UUID&, const SlimPlan&) const { return E::none(); }
Effect<Action> ProjectFeature::installAndLaunch(const Project&, bool, std::optional<SlimPlan>) const { return E::none(); }

#undef CORVALE_PENDING

}  // namespace corvale
