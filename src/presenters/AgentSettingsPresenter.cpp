/*
 * Builds the Agents tab's presentation from the enabled flag, a status text and a port. It applies
 * a toggle by writing the shared flag before it calls either the start or the stop callback.
 */
#include "presenters/AgentSettingsPresenter.h"

namespace corvale {

AgentSettingsPresentation AgentSettingsPresenter::present(bool isEnabled, const std::string& statusDescription,
                                                          int port) {
  return {
      .isEnabled = isEnabled,
      .status = statusDescription,
      .routes = "curl http://127.0.0.1:" + std::to_string(port) + "/",
  };
}

void AgentSettingsPresenter::setEnabled(Shared<bool>& isEnabled, bool enabled, const std::function<void()>& start,
                                        const std::function<void()>& stop) {
  isEnabled.set(enabled);
  if (enabled) {
    start();
  } else {
    stop();
  }
}

}  // namespace corvale
