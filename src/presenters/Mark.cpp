#include "presenters/Mark.h"

namespace corvale {

Mark phaseMark(BuildPhase phase) {
  switch (phase) {
    case BuildPhase::idle: return {"circle", "gray"};
    case BuildPhase::resolvingPackages:
    case BuildPhase::building:
    case BuildPhase::installing:
    case BuildPhase::launching: return {"circle.dotted", "blue"};
    case BuildPhase::running: return {"play.circle.fill", "green"};
    case BuildPhase::archiving: return {"shippingbox.fill", "purple"};
    case BuildPhase::succeeded: return {"checkmark.circle.fill", "green"};
    case BuildPhase::failed: return {"xmark.circle.fill", "red"};
    case BuildPhase::cancelled: return {"stop.circle.fill", "orange"};
  }
  return {"circle", "gray"};
}

Mark severityMark(IssueSeverity severity) {
  switch (severity) {
    case IssueSeverity::error: return {"xmark.octagon.fill", "red"};
    case IssueSeverity::warning: return {"exclamationmark.triangle.fill", "yellow"};
    case IssueSeverity::note: return {"info.circle", "gray"};
  }
  return {"info.circle", "gray"};
}

Mark simulatorStateMark(Simulator::State state) {
  switch (state) {
    case Simulator::State::booted: return {"play.circle.fill", "green"};
    case Simulator::State::booting: return {"circle.dotted", "secondary"};
    case Simulator::State::shuttingDown: return {"stop.circle", "secondary"};
    case Simulator::State::shutdown:
    case Simulator::State::unknown: return {"circle", "secondary"};
  }
  return {"circle", "secondary"};
}

}  // namespace corvale
