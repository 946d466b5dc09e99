/*
 * Fills the forced-update screen's message with the running and the required version; every other
 * text keeps its default.
 */
#include "presenters/ForcedUpdatePresenter.h"

namespace corvale {

ForcedUpdatePresentation ForcedUpdatePresentation::make(const std::string& currentVersion,
                                                         const std::string& requiredVersion) {
  ForcedUpdatePresentation presentation;
  presentation.message = "This copy is " + currentVersion + ". Corvale " + requiredVersion + " or later is now " +
                         "required, so building is paused until you replace it.";
  return presentation;
}

}  // namespace corvale
