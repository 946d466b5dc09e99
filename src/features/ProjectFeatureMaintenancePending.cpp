// Reset ladder, versions and simulator maintenance: not built yet, they change nothing.
#include "features/ProjectFeature.h"

namespace corvale {

using Action = ProjectFeature::Action;
#define CORVALE_PENDING(Case) \
  Effect<Action> ProjectFeature::on(State&, const Case&) const { return E::none(); }

CORVALE_PENDING(ResetTapped)
CORVALE_PENDING(ResetResponse)
CORVALE_PENDING(ResetFailed)
CORVALE_PENDING(VersionsResponse)
CORVALE_PENDING(MarketingVersionChanged)
CORVALE_PENDING(BuildNumberChanged)
CORVALE_PENDING(VersionSaveFailed)
CORVALE_PENDING(BootSimulatorTapped)
CORVALE_PENDING(OpenSimulatorAppTapped)
CORVALE_PENDING(EraseSimulatorTapped)
CORVALE_PENDING(ResetConfirmed)
CORVALE_PENDING(ResetCancelled)
CORVALE_PENDING(EditVersionTapped)
CORVALE_PENDING(SaveVersionTapped)
CORVALE_PENDING(VersionSaved)
CORVALE_PENDING(CancelVersionEdit)

#undef CORVALE_PENDING

}  // namespace corvale
