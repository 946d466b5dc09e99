// Memory-reduction status loads: not built yet, they change nothing.
#include "features/ProjectFeature.h"

namespace corvale {

using Action = ProjectFeature::Action;
#define CORVALE_PENDING(Case) \
  Effect<Action> ProjectFeature::on(State&, const Case&) const { return E::none(); }

CORVALE_PENDING(SlimStatusLoaded)

#undef CORVALE_PENDING

}  // namespace corvale
