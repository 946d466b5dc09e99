#pragma once

#include "models/BuildPhase.h"
#include "models/IssueSeverity.h"
#include "models/Simulator.h"

#include <string>

namespace corvale {

// A symbol name and the colour name it is drawn in; the views map both through their tables.
struct Mark {
  std::string symbol;
  std::string colour;
  bool operator==(const Mark&) const = default;
};

// One palette wherever a phase, a severity or a simulator's state is marked.
Mark phaseMark(BuildPhase phase);
Mark severityMark(IssueSeverity severity);
Mark simulatorStateMark(Simulator::State state);

}  // namespace corvale
