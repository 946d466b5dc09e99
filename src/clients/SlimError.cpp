#include "clients/SlimError.h"

#include "support/FailureText.h"

namespace corvale {

std::string SlimError::description() const {
  switch (kind) {
    case Kind::commandFailed: return failureDescription("launchctl failed:", text, 4);
    case Kind::timedOut:
      return text + " did not finish in time \u2014 the simulator may still be settling after boot. Try again.";
    case Kind::transitionsFailed:
      return std::to_string(count) + " of " + std::to_string(total) + " service changes failed after three attempts.";
    case Kind::overridesLost:
      return "The service changes did not survive the reboot (" + std::to_string(count) + " of " +
             std::to_string(total) + " lost). Runtimes older than iOS 18 do not persist launchd overrides.";
    case Kind::shutdownTimedOut: return "The simulator did not shut down within 30 seconds.";
  }
  return {};
}

std::string SlimFailure::description() const {
  struct Describe {
    std::string operator()(const SlimError& error) const { return error.description(); }
    std::string operator()(const SimulatorError& error) const { return error.description(); }
    std::string operator()(const Shell::LaunchError& error) const { return error.message; }
    std::string operator()(const Cancelled&) const { return "The operation was cancelled."; }
  };
  return std::visit(Describe{}, reason);
}

}  // namespace corvale
