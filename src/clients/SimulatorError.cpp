#include "clients/SimulatorError.h"

#include "support/FailureText.h"

namespace corvale {

std::string SimulatorError::description() const {
  switch (kind) {
    case Kind::commandFailed: return failureDescription("simctl failed:", text, 6);
    case Kind::unreadableListing: return failureDescription("simctl's simulator list could not be read:", text, 6);
    case Kind::launchFailed: return text;
  }
  return text;
}

}  // namespace corvale
