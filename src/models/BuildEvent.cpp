/*
 * Renders a build event as one line of text naming its kind and payload, such as output(Compiling)
 * or finished(65).
 */
#include "models/BuildEvent.h"

namespace corvale {

std::string describe(const BuildEvent& event) {
  struct Visitor {
    std::string operator()(const BuildEvent::Output& e) const { return "output(" + e.line + ")"; }
    std::string operator()(const BuildEvent::Finished& e) const { return "finished(" + std::to_string(e.exitCode) + ")"; }
    std::string operator()(const BuildEvent::FailedToStart& e) const { return "failedToStart(" + e.message + ")"; }
  };
  // The visitor must cover all three alternatives, or std::visit fails to compile.
  return std::visit(Visitor{}, event.value);
}

}  // namespace corvale
