/*
 * Maps build phases and simulator states to a symbol name and a colour; phase colours come from
 * the palette, and simulator colours are fixed here.
 */
#include "presenters/Mark.h"

namespace corvale {

namespace {

std::string_view phaseSymbol(BuildPhase phase) {
  switch (phase) {
    case BuildPhase::idle: return "circle";
    // All four in-progress phases share the dotted circle.
    case BuildPhase::resolvingPackages:
    case BuildPhase::building:
    case BuildPhase::installing:
    case BuildPhase::launching: return "circle.dotted";
    case BuildPhase::running: return "play.circle.fill";
    case BuildPhase::archiving: return "shippingbox.fill";
    case BuildPhase::succeeded: return "checkmark.circle.fill";
    case BuildPhase::failed: return "xmark.circle.fill";
    case BuildPhase::cancelled: return "stop.circle.fill";
  }
  // Fallback for a value outside the enum.
  return "circle";
}

}  // namespace

SymbolMark phaseMark(BuildPhase phase) {
  return {std::string(phaseSymbol(phase)), std::string(Palette::phaseColour(phase))};
}

SymbolMark simulatorStateMark(Simulator::State state) {
  std::string secondary(ColourName::secondary);
  switch (state) {
    // A booted simulator is the only state drawn in a colour other than secondary.
    case Simulator::State::booted: return {"play.circle.fill", std::string(ColourName::green)};
    case Simulator::State::booting: return {"circle.dotted", secondary};
    case Simulator::State::shuttingDown: return {"stop.circle", secondary};
    // Shut down and unknown look alike: a plain secondary circle.
    case Simulator::State::shutdown:
    case Simulator::State::unknown: return {"circle", secondary};
  }
  return {"circle", secondary};
}

}  // namespace corvale
