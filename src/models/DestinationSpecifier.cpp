/*
 * Builds the -destination argument for a project from its saved destination id.
 */
#include "models/DestinationSpecifier.h"

namespace corvale {

std::optional<std::string> destinationSpecifier(const Project& project) {
  if (!project.destinationUDID) return std::nullopt;
  if (project.isMacDestination()) return std::string("platform=macOS");
  return "id=" + *project.destinationUDID;
}

}  // namespace corvale
