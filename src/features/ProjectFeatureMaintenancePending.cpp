// The reset ladder's start: not built yet, it changes nothing.
#include "features/ProjectFeature.h"

namespace corvale {

using Action = ProjectFeature::Action;
#define CORVALE_PENDING(Case) \
  Effect<Action> ProjectFeature::on(State&, const Case&) const { return E::none(); }

CORVALE_PENDING(ResetTapped)
CORVALE_PENDING(ResetConfirmed)

#undef CORVALE_PENDING

}  // namespace corvale
