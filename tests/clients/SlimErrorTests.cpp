#include "clients/SlimError.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(SlimError, Descriptions) {
  struct Case {
    SlimError error;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {SlimError::commandFailed("one\n\ntwo\nthree\n\nfour\n  five \n\nsix\nseven\n\neight\nnine\nten\n"),
       "launchctl failed:\nseven\neight\nnine\nten"},
      {SlimError::commandFailed("  only line  "), "launchctl failed:\n  only line  "},
      {SlimError::commandFailed("\n\n"), "launchctl failed:\n"},
      {SlimError::timedOut("Reading the service list"),
       "Reading the service list did not finish in time \u2014 the simulator may still be settling after boot. Try "
       "again."},
      {SlimError::transitionsFailed(2, 50), "2 of 50 service changes failed after three attempts."},
      {SlimError::overridesLost(3, 1500),
       "The service changes did not survive the reboot (3 of 1500 lost). Runtimes older than iOS 18 do not persist "
       "launchd overrides."},
      {SlimError::shutdownTimedOut(), "The simulator did not shut down within 30 seconds."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.description(), c.expected);
    EXPECT_EQ(SlimFailure(c.error).description(), c.expected);
  }
  EXPECT_EQ(SlimFailure(SimulatorError::commandFailed("No devices\n")).description(), "simctl failed:\nNo devices");
  EXPECT_EQ(SlimFailure(Shell::LaunchError{"No such file or directory"}).description(), "No such file or directory");
  EXPECT_TRUE(SlimFailure(SlimFailure::Cancelled{}).isCancelled());
}

}  // namespace
}  // namespace corvale
