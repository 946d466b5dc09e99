#pragma once

#include "runtime/SourceLocation.h"

#include <functional>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>

namespace corvale {

// Reports a programming issue: an unimplemented test dependency was called, an action reached a missing element.
// Tests install a reporter that fails the running test; the application's default writes to stderr.
using IssueReporter = std::function<void(std::string_view message, SourceLocation location)>;
void reportIssue(std::string_view message, SourceLocation location = SourceLocation::current());
// Installs `reporter` for this process and returns the one it replaced.
IssueReporter setIssueReporter(IssueReporter reporter);

// A stand-in for a client operation that nobody overrode in a test: calling it fails the test.
template <class R, class... Args>
std::function<R(Args...)> unimplemented(std::string name) {
  return [name = std::move(name)](Args...) -> R {
    reportIssue("Unimplemented: " + name);
    if constexpr (!std::is_void_v<R>) {
      if constexpr (std::is_default_constructible_v<R>) return R{};
      else throw std::logic_error("Unimplemented: " + name);
    }
  };
}

// The same, deduced from the std::function member it initialises: `.list = unimplemented(&SimulatorClient::list, "list")`.
template <class C, class R, class... Args>
std::function<R(Args...)> unimplemented(std::function<R(Args...)> C::*, std::string name) {
  return unimplemented<R, Args...>(std::move(name));
}

}  // namespace corvale
