#include "clients/XcodeError.h"

#include "support/FailureText.h"

#include <string_view>

namespace corvale {

namespace {

}  // namespace

std::string XcodeError::description() const {
  switch (kind) {
    case Kind::launchFailed: return payload;
    case Kind::commandFailed: return "xcodebuild failed:\n" + lastNonEmptyLines(payload, 8);
    case Kind::noBuildSettings: return "Could not resolve the built .app from build settings.";
    case Kind::noSchemeSelected: return "Select a scheme before building.";
    case Kind::noSchemeToResolve:
      return "Resolving a workspace's packages needs a scheme: choose one (Refresh lists the workspace again).";
    case Kind::openFailed: return failureDescription("open failed:", payload, 8);
  }
  return payload;
}

}  // namespace corvale
