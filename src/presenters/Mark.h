#pragma once

#include "models/BuildPhase.h"
#include "models/Simulator.h"
#include "presenters/Palette.h"

namespace corvale {

// A phase's symbol in its palette colour, and a simulator state's symbol and colour.
SymbolMark phaseMark(BuildPhase phase);
SymbolMark simulatorStateMark(Simulator::State state);

}  // namespace corvale
