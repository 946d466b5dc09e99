#include "clients/DeviceError.h"

#include "support/FailureText.h"

namespace corvale {

std::string DeviceError::description() const {
  switch (kind) {
    case Kind::commandFailed: return failureDescription("devicectl failed:", text, 6);
    case Kind::listFailed: return failureDescription("xctrace failed:", text, 6);
    case Kind::launchFailed: return text;
  }
  return text;
}

}  // namespace corvale
