#include "clients/XcodeError.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

std::string numberedLines(int from, int to, const std::string& separator) {
  std::string text;
  for (int i = from; i <= to; ++i) text += (i > from ? separator : "") + "line " + std::to_string(i);
  return text;
}

TEST(XcodeError, Descriptions) {
  struct Case {
    const char* name;
    XcodeError error;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"twenty lines keep 13 to 20", XcodeError::commandFailed(numberedLines(1, 20, "\n")),
       "xcodebuild failed:\n" + numberedLines(13, 20, "\n")},
      {"empty lines are dropped before counting", XcodeError::commandFailed(numberedLines(1, 10, "\n\n") + "\n\n"),
       "xcodebuild failed:\n" + numberedLines(3, 10, "\n")},
      {"eight or fewer are kept whole", XcodeError::commandFailed("a\nb\n"), "xcodebuild failed:\na\nb"},
      {"blank-only lines are not empty", XcodeError::commandFailed(" \nx"), "xcodebuild failed:\n \nx"},
      {"empty output", XcodeError::commandFailed(""), "xcodebuild failed:\n"},
      {"no build settings", XcodeError::noBuildSettings(), "Could not resolve the built .app from build settings."},
      {"no scheme", XcodeError::noSchemeSelected(), "Select a scheme before building."},
      {"no scheme to resolve with", XcodeError::noSchemeToResolve(),
       "Resolving a workspace's packages needs a scheme: choose one (Refresh lists the workspace again)."},
      {"open keeps its last 8 lines too", XcodeError::openFailed(numberedLines(1, 10, "\n")),
       "open failed:\n" + numberedLines(3, 10, "\n")},
      {"launch failure keeps the system's reason", XcodeError::launchFailed("No such file or directory"),
       "No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.description(), c.expected) << c.name;
}

}  // namespace
}  // namespace corvale
