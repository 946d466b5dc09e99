#include "clients/SlimError.h"

#include <vector>

namespace corvale {

namespace {

// The last `count` non-empty pieces of `text` cut at line feeds, joined by line feeds; pieces are not trimmed.
std::string lastLines(const std::string& text, std::size_t count) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string joined;
  for (auto i = pieces.size() > count ? pieces.size() - count : 0; i < pieces.size(); ++i) {
    if (!joined.empty()) joined += '\n';
    joined += pieces[i];
  }
  return joined;
}

}  // namespace

std::string SlimError::description() const {
  switch (kind) {
    case Kind::commandFailed: return "launchctl failed:\n" + lastLines(text, 4);
    case Kind::timedOut:
      return text + " did not finish in time \u2014 the simulator may still be settling after boot. Try again.";
    case Kind::transitionsFailed:
      return std::to_string(count) + " of " + std::to_string(total) + " service changes failed after three attempts.";
    case Kind::overridesLost:
      return "The service changes did not survive the reboot (" + std::to_string(count) + " of " +
             std::to_string(total) + " lost). Runtimes older than iOS 18 do not persist launchd overrides.";
    case Kind::shutdownTimedOut: return "The simulator did not shut down within 30 seconds.";
  }
  return {};
}

std::string SlimFailure::description() const {
  struct Describe {
    std::string operator()(const SlimError& error) const { return error.description(); }
    std::string operator()(const SimulatorError& error) const { return error.description(); }
    std::string operator()(const Shell::LaunchError& error) const { return error.message; }
    std::string operator()(const Cancelled&) const { return "The operation was cancelled."; }
  };
  return std::visit(Describe{}, reason);
}

}  // namespace corvale
