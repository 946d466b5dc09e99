#include "models/Device.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {

void PrintTo(const Device& device, std::ostream* out) { *out << nlohmann::json(device).dump(); }

namespace {

TEST(DeviceParseList, RealXctraceOutputReadsOnlyTheDevicesSection) {
  auto devices = Device::parseList(testing::fixtureFile("xctrace/fastlane.DeviceManagerXCTraceOutput.txt"));
  // The Mac has no version and is skipped; the simulators section is ignored, even its device-shaped lines.
  EXPECT_EQ(devices, (std::vector<Device>{
                         {"f0f9f44e7c2dafbae53d1a83fe27c37418ffffff", "Matthew's iPhone", "iOS 9.3"},
                         {"82f1fb5c8362ee9eb89a9c2c6829fa0563ffffff", "Matthew's Apple TV", "iOS 9.1"},
                     }));
}

TEST(DeviceParseList, Sections) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> ids;
  };
  std::vector<Case> cases = {
      {"no devices heading", "== Simulators ==\niPhone 16 (18.2) (AAAA-1111)\n", {}},
      {"empty text", "", {}},
      {"before and after the section",
       "iPhone A (18.2) (AAAA)\n== Devices ==\niPhone B (18.2) (BBBB)\n== Simulators ==\niPhone C (18.2) (CCCC)\n",
       {"BBBB"}},
      {"blank lines inside the section", "== Devices ==\n\niPhone A (18.2) (AAAA)\n   \n\t\niPhone B (17.5) (BBBB)", {"AAAA", "BBBB"}},
      {"heading with blanks and tabs around it", " \t== Devices ==\t \niPhone A (18.2) (AAAA)\n", {"AAAA"}},
      {"heading that goes on closes", "== Devices ==\niPhone A (18.2) (AAAA)\n== Devices Offline ==\niPhone B (18.2) (BBBB)\n", {"AAAA"}},
      {"any heading closes", "== Devices ==\niPhone A (18.2) (AAAA)\n==\niPhone B (18.2) (BBBB)\n", {"AAAA"}},
      {"section reopens", "== Devices ==\nA (1) (AA)\n== Other ==\nB (1) (BB)\n== Devices ==\nC (1) (CC)\n", {"AA", "CC"}},
      {"device lines ending in a carriage return",
       "== Devices ==\niPhone A (18.2) (AAAA)\r\niPhone B (17.5) (BBBB)\r\n", {"AAAA", "BBBB"}},
      {"indented device line", "== Devices ==\n\t  iPhone A (18.2) (AAAA)  \n", {"AAAA"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids;
    for (const auto& device : Device::parseList(c.text)) ids.push_back(device.id);
    EXPECT_EQ(ids, c.ids) << c.what;
  }
}

TEST(DeviceParseList, Lines) {
  struct Case {
    std::string line;
    std::optional<Device> device;
  };
  std::vector<Case> cases = {
      {"Test iPhone (2) (18.2) (00008110-001A2B3C)", Device{"00008110-001A2B3C", "Test iPhone (2)", "iOS 18.2"}},
      {"iPhone (18.2) (00008110-001A2B3C)\r", Device{"00008110-001A2B3C", "iPhone", "iOS 18.2"}},
      {"Vision Pro (2.0) (abcdef-0123)", Device{"abcdef-0123", "Vision Pro", "iOS 2.0"}},
      {"Ünïcode’s iPad (17) (AB)", Device{"AB", "Ünïcode’s iPad", "iOS 17"}},
      {"iPhone (18.2b) (00008110-001A2B3C)", std::nullopt},
      {"iPhone (18.2)", std::nullopt},
      {"iPhone (18.2) (00008110-001A2B3C) extra", std::nullopt},
      {"iPhone (18.2) (0000G110)", std::nullopt},
      {"Matthew’s MacBook Pro (38463BD9-FFFF-FFFF-FFFF-6C3219E6206E)", std::nullopt},
      {"(18.2) (AB)", std::nullopt},
      {"iPhone (18.2)  (AB)", std::nullopt},
      {"iPhone (18.2) (AB)\r\r", std::nullopt},
  };
  for (const auto& c : cases) {
    auto devices = Device::parseList("== Devices ==\n" + c.line + "\n");
    if (c.device) {
      ASSERT_EQ(devices.size(), 1u) << c.line;
      EXPECT_EQ(devices[0], *c.device) << c.line;
    } else {
      EXPECT_TRUE(devices.empty()) << c.line;
    }
  }
}

TEST(Device, DisplayName) {
  EXPECT_EQ((Device{"A", "Anna's iPhone", ""}).displayName(), "Anna's iPhone");
  EXPECT_EQ((Device{"A", "Anna's iPhone", "iOS 18.2"}).displayName(), "Anna's iPhone \u00B7 iOS 18.2");
}

}  // namespace
}  // namespace corvale
