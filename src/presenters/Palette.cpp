/*
 * Maps build phases and issue severities to the colour names and symbols declared in Palette.h. It
 * returns views of the shared ColourName constants, or owned copies inside a SymbolMark.
 */
#include "presenters/Palette.h"

namespace corvale::Palette {

std::string_view phaseColour(BuildPhase phase) {
  switch (phase) {
    case BuildPhase::idle: return ColourName::gray;
    case BuildPhase::resolvingPackages:
    case BuildPhase::building:
    case BuildPhase::installing:
    case BuildPhase::launching: return ColourName::blue;
    case BuildPhase::running:
    case BuildPhase::succeeded: return ColourName::green;
    case BuildPhase::archiving: return ColourName::purple;
    case BuildPhase::failed: return ColourName::red;
    case BuildPhase::cancelled: return ColourName::orange;
  }
  // Reached only for a value outside the listed enumerators; such a value falls back to idle's
  // gray.
  return ColourName::gray;
}

SymbolMark severityMark(IssueSeverity severity) {
  switch (severity) {
    case IssueSeverity::error: return {"xmark.octagon.fill", std::string(ColourName::red)};
    case IssueSeverity::warning: return {"exclamationmark.triangle.fill", std::string(ColourName::yellow)};
    case IssueSeverity::note: return {"info.circle", std::string(ColourName::gray)};
  }
  // An out-of-range severity falls back to the note's mark in the same way.
  return {"info.circle", std::string(ColourName::gray)};
}

}  // namespace corvale::Palette
