#include "clients/DeviceError.h"
#include "clients/SimulatorError.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(ToolErrors, DescriptionKeepsTheLastSixNonEmptyLines) {
  struct Case {
    const char* what;
    std::string output;
    std::string lines;  // what follows the heading line
  };
  std::vector<Case> cases = {
      {"nine lines with blanks", "1\n2\n\n3\n4\n\n\n5\n6\n7\n8\n9\n\n", "4\n5\n6\n7\n8\n9"},
      {"fewer than six", "only\n", "only"},
      {"no trailing line feed", "a\nb", "a\nb"},
      {"empty", "", ""},
      {"only line feeds", "\n\n\n", ""},
      {"blank-looking lines count", "a\n \n\r\n", "a\n \n\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SimulatorError::commandFailed(c.output).description(), "simctl failed:\n" + c.lines) << c.what;
    EXPECT_EQ(DeviceError::commandFailed(c.output).description(), "devicectl failed:\n" + c.lines) << c.what;
  }
}

TEST(ToolErrors, RealFailureOutputs) {
  EXPECT_EQ(SimulatorError::commandFailed(testing::fixtureFile("simctl/issue.simctl-erase.while-booted.stderr.txt"))
                .description(),
            "simctl failed:\n"
            "An error was encountered processing the command (domain=com.apple.CoreSimulator.SimError, code=405):\n"
            "Unable to erase contents and settings in current state: Booted");
  std::string devicectl = testing::fixtureFile("devicectl/flutter.devicectl-install-app.FAILED-1005.stderr.txt");
  EXPECT_EQ(DeviceError::commandFailed(devicectl).description(), "devicectl failed:\n" + devicectl.substr(0, devicectl.find_last_not_of('\n') + 1));
}

TEST(ToolErrors, LaunchFailureShowsTheSystemsReasonUnchanged) {
  EXPECT_EQ(SimulatorError::launchFailed("No such file or directory").description(), "No such file or directory");
  EXPECT_EQ(DeviceError::launchFailed("Permission denied").description(), "Permission denied");
}

}  // namespace
}  // namespace corvale
