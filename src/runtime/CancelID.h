#pragma once

#include <compare>
#include <string>

namespace corvale {

// Names a group of running effects: `kind` says which (a feature's case), `scope` whose (a project id).
// Several running effects may share one id; cancelling it stops them all.
struct CancelID {
  std::string kind;
  std::string scope;
  auto operator<=>(const CancelID&) const = default;
  bool operator==(const CancelID&) const = default;
};

}  // namespace corvale
