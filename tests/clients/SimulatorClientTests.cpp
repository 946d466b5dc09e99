#include "clients/DeviceClient.h"
#include "clients/SimulatorClient.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

// A tool root where no tool exists: every operation meets the process runner's launch failure.
ToolPaths missingTools() { return ToolPaths::withRoot("/nonexistent-corvale-tool-root"); }

TEST(ClientsWithoutTools, LaunchFailureIsReportedUnchanged) {
  auto simulators = SimulatorClient::live(missingTools());
  using Done = SimulatorClient::Done;
  std::vector<std::pair<const char*, std::function<Done()>>> operations = {
      {"list", [&]() -> Done {
         auto result = simulators.list({});
         if (result) return std::monostate{};
         return Failure{result.error()};
       }},
      {"boot", [&] { return simulators.boot("U", {}); }},
      {"shutdown", [&] { return simulators.shutdown("U", {}); }},
      {"erase", [&] { return simulators.erase("U", {}); }},
      {"openApp", [&] { return simulators.openApp({}); }},
      {"install", [&] { return simulators.install("U", "/A.app", {}); }},
      {"launch", [&] { return simulators.launch("U", "com.example.A", {}); }},
      {"terminate", [&] { return simulators.terminate("U", "com.example.A", {}); }},
      {"simulatorState", [&]() -> Done {
         auto result = simulatorState(missingTools(), "U");
         if (result) return std::monostate{};
         return Failure{result.error()};
       }},
  };
  for (const auto& [name, operation] : operations) {
    auto result = operation();
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().kind, SimulatorError::Kind::launchFailed) << name;
    EXPECT_FALSE(result.error().description().empty()) << name;
    EXPECT_EQ(result.error().description().find("simctl failed"), std::string::npos) << name;
  }

  auto devices = DeviceClient::live(missingTools());
  auto list = devices.list({});
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().kind, DeviceError::Kind::launchFailed);
  auto install = devices.install("D", "/A.app", {});
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error().kind, DeviceError::Kind::launchFailed);
}

TEST(ClientsWithoutTools, StreamsFailToStartAlone) {
  auto check = [](EventStream<BuildEvent> stream, const char* name) {
    auto first = stream.next();
    ASSERT_TRUE(first) << name;
    EXPECT_TRUE(std::holds_alternative<BuildEvent::FailedToStart>(first->value)) << name << ": " << describe(*first);
    EXPECT_FALSE(stream.next()) << name;
  };
  check(SimulatorClient::live(missingTools()).launchStreaming("U", "com.example.A"), "simctl");
  check(DeviceClient::live(missingTools()).launchStreaming("D", "com.example.A"), "devicectl");
}

}  // namespace
}  // namespace corvale
