#pragma once

#include "clients/Shell.h"
#include "clients/SimulatorError.h"

#include <string>
#include <variant>

namespace corvale {

// The memory-reduction client's own failures.
struct SlimError {
  enum class Kind { commandFailed, timedOut, transitionsFailed, overridesLost, shutdownTimedOut };

  Kind kind = Kind::commandFailed;
  std::string text;  // commandFailed: the tool's output; timedOut: what did not finish
  int count = 0;     // transitionsFailed: the changes still failing; overridesLost: the changes lost
  int total = 0;     // transitionsFailed: all changes; overridesLost: the changes applied

  static SlimError commandFailed(std::string output) { return {Kind::commandFailed, std::move(output)}; }
  static SlimError timedOut(std::string what) { return {Kind::timedOut, std::move(what)}; }
  static SlimError transitionsFailed(int failed, int total) { return {Kind::transitionsFailed, {}, failed, total}; }
  static SlimError overridesLost(int lost, int applied) { return {Kind::overridesLost, {}, lost, applied}; }
  static SlimError shutdownTimedOut() { return {Kind::shutdownTimedOut}; }

  std::string description() const;
  bool operator==(const SlimError&) const = default;
};

// Why a memory-reduction operation ended without a result: one of its own errors, the simulator client's error
// or the process runner's launch error passed on unchanged, or the caller's cancellation.
struct SlimFailure {
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };

  std::variant<SlimError, SimulatorError, Shell::LaunchError, Cancelled> reason;

  SlimFailure(SlimError error) : reason(std::move(error)) {}
  SlimFailure(SimulatorError error) : reason(std::move(error)) {}
  SlimFailure(Shell::LaunchError error) : reason(std::move(error)) {}
  SlimFailure(Cancelled cancelled) : reason(cancelled) {}

  bool isCancelled() const { return std::holds_alternative<Cancelled>(reason); }
  const SlimError* slimError() const { return std::get_if<SlimError>(&reason); }
  std::string description() const;
  bool operator==(const SlimFailure&) const = default;
};

}  // namespace corvale
