#include "models/SimctlParser.h"
#include "support/FixtureFile.h"
#include "support/ToolNoise.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {

void PrintTo(const Simulator& simulator, std::ostream* out) { *out << nlohmann::json(simulator).dump(); }

namespace {

using State = Simulator::State;
using testing::fixtureFile;

// A listing the test expects to be readable.
std::vector<Simulator> readable(std::string_view text) {
  auto simulators = SimctlParser::parseDevices(text);
  EXPECT_TRUE(simulators.has_value()) << "unreadable: " << text.substr(0, 120);
  return simulators.value_or(std::vector<Simulator>{});
}

std::vector<std::string> names(const std::vector<Simulator>& simulators) {
  std::vector<std::string> result;
  for (const auto& s : simulators) result.push_back(s.runtimeName + " / " + s.name);
  return result;
}

TEST(SimctlParser, BootedButUnavailableIsDropped) {
  auto simulators = readable(fixtureFile("simctl/fastlane.DeviceManagerSimctlJsonDevicesXcode10BootedUnavailable.json"));
  EXPECT_EQ(simulators,
            (std::vector<Simulator>{
                {"238C6D64-8720-4BFF-9DE9-FFBB9A1375D4", "iPhone 5s", "iOS 12.0", State::shutdown, true},
                {"C68031AE-E525-4065-9DB6-0D4450326BDA", "iPhone 6", "iOS 12.0", State::shutdown, true},
            }));
}

TEST(SimctlParser, RealListingsKeepOnlyAvailableiOS) {
  auto xcode11 = readable(fixtureFile("simctl/fastlane.DeviceManagerSimctlJsonDevicesXcode11.json"));
  ASSERT_EQ(xcode11.size(), 29u);  // 11 on iOS 13.4 and 18 on iOS 11.0; tvOS, watchOS and unavailable ones dropped
  EXPECT_EQ(names(xcode11).front(), "iOS 13.4 / iPad (7th generation)");
  EXPECT_EQ(names(xcode11).back(), "iOS 11.0 / iPhone X");
  for (const auto& simulator : xcode11) {
    EXPECT_TRUE(simulator.isAvailable);
    EXPECT_EQ(simulator.state, State::shutdown);
  }

  // Xcode 14: many more members per device; one iOS 16.0 device is unavailable.
  auto xcode14 = readable(fixtureFile("simctl/go-xcode.simctl-list-json-full-xcode14beta.json"));
  EXPECT_EQ(xcode14.size(), 35u);
  EXPECT_EQ(xcode14.front().runtimeName, "iOS 16.0");
  EXPECT_EQ(xcode14.back().runtimeName, "iOS 13.7");

  auto unavailable = readable(fixtureFile("simctl/node-simctl.devices-with-unavailable.json"));
  EXPECT_EQ(unavailable.size(), 7u);
  for (const auto& simulator : unavailable) EXPECT_EQ(simulator.runtimeName, "iOS 12.1");
}

TEST(SimctlParser, UndecodableInputIsNoListing) {
  std::vector<std::pair<std::string, std::string>> inputs = {
      {"text listing", fixtureFile("simctl/rock.simctl-list-devices.TEXT-not-json.txt")},
      {"empty", ""},
      {"no devices", R"({"runtimes": []})"},
      {"devices not a map", R"({"devices": []})"},
      {"runtime not a list", R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-2": {}}})"},
      {"truncated", R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-2": [{"udid": "A", "name")"},
      {"array document", "[1, 2]"},
      {"invalid UTF-8", "{\"devices\": {\"com.apple.CoreSimulator.SimRuntime.iOS-18-2\": [{\"udid\": \"\xff\", "
                        "\"name\": \"n\", \"state\": \"Booted\"}]}}"},
  };
  for (const auto& [what, text] : inputs) EXPECT_EQ(SimctlParser::parseDevices(text), std::nullopt) << what;
  EXPECT_EQ(readable(R"({"devices": {}})"), std::vector<Simulator>{}) << "no simulators is a listing";
  // Before Xcode 10.1 runtimes were keyed by display name, which names no iOS runtime.
  EXPECT_EQ(readable(fixtureFile("simctl/node-simctl.devices-simple-legacy-keys.json")), std::vector<Simulator>{});
}

TEST(SimctlParser, OneBadEntrySpoilsTheWholeList) {
  const std::string good = R"({"udid": "G", "name": "iPhone 16", "state": "Shutdown"})";
  std::vector<std::pair<std::string, std::string>> bad = {
      {"no state", R"({"udid": "B", "name": "iPhone 15"})"},
      {"no udid", R"({"name": "iPhone 15", "state": "Booted"})"},
      {"no name", R"({"udid": "B", "state": "Booted"})"},
      {"numeric name", R"({"udid": "B", "name": 15, "state": "Booted"})"},
      {"isAvailable as text", R"({"udid": "B", "name": "iPhone 15", "state": "Booted", "isAvailable": "YES"})"},
      {"entry not an object", R"("B")"},
  };
  for (const auto& [what, entry] : bad) {
    // Even when the bad entry sits under a runtime that would be skipped.
    for (const char* runtime : {"com.apple.CoreSimulator.SimRuntime.iOS-18-2", "com.apple.CoreSimulator.SimRuntime.tvOS-18-2"}) {
      std::string text = std::string(R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-0": [)") + good +
                         R"(], ")" + runtime + R"(": [)" + entry + "]}}";
      EXPECT_EQ(SimctlParser::parseDevices(text), std::nullopt) << what << " under " << runtime;
    }
  }
  auto one = readable(R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-0": [)" + good + "]}}");
  EXPECT_EQ(one.size(), 1u);
}

// simctl writes log lines of its own to standard error, which arrives merged with the listing: before it (standard
// error is unbuffered, the listing comes at exit) and sometimes after it.
TEST(SimctlParser, ListingsAreReadThroughToolNoise) {
  const std::string relocated = testing::simctlRelocatedLine + "\n";
  const std::string devices = fixtureFile("simctl/fastlane.DeviceManagerSimctlJsonDevicesXcode11.json");
  const std::string runtimes = fixtureFile("simctl/fastlane.DeviceManagerSimctlJsonRuntimesXcode11.json");
  const auto expected = readable(devices);
  ASSERT_EQ(expected.size(), 29u);
  const std::string compact = nlohmann::json::parse(devices).dump();
  const std::string braces =
      "\"an open quote { [\nsimctl[1:2] {\"note\": \"stale\"} [x] {\n{ an open brace begins this line\n[]\n";
  const std::string smallerListing = "{\"devices\": {}}\n";

  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"before", relocated + relocated + devices, true},
      {"after", devices + "\n" + relocated, true},
      {"both", relocated + devices + relocated, true},
      {"one line between noise", relocated + compact + "\n" + relocated, true},
      {"noise holding brackets", braces + devices + "\n} a closing one\n" + braces + "]", true},
      {"a smaller listing in the noise", smallerListing + devices + "\n" + smallerListing, true},
      {"noise only", relocated + braces, false},
      {"noise inside the listing", devices.substr(0, 400) + "\n" + relocated + devices.substr(400), false},
      {"listing cut short", relocated + devices.substr(0, devices.size() / 2), false},
  };
  for (const auto& c : cases) {
    auto simulators = SimctlParser::parseDevices(c.text);
    if (c.readable) EXPECT_EQ(simulators, expected) << c.name;
    else EXPECT_EQ(simulators, std::nullopt) << c.name;
  }
  EXPECT_EQ(SimctlParser::availableRuntimeCount(relocated + runtimes + "\n" + braces), 2);
}

TEST(SimctlParser, AvailabilityStatesAndRuntimes) {
  auto simulators = readable(R"({"devices": {
    "com.apple.CoreSimulator.SimRuntime.iOS-17-5": [
      {"udid": "1", "name": "Absent flag", "state": "Creating"},
      {"udid": "2", "name": "Null flag", "state": "booted", "isAvailable": null},
      {"udid": "3", "name": "Unavailable", "state": "Booted", "isAvailable": false, "extra": {"x": 1}}
    ],
    "com.apple.CoreSimulator.SimRuntime.tvOS-18-2": [{"udid": "4", "name": "Apple TV", "state": "Booted"}],
    "com.apple.CoreSimulator.SimRuntime.xrOS-2-0": [{"udid": "5", "name": "Vision", "state": "Booted"}]
  }})");
  EXPECT_EQ(simulators, (std::vector<Simulator>{{"1", "Absent flag", "iOS 17.5", State::booting, true},
                                                {"2", "Null flag", "iOS 17.5", State::unknown, true}}));
}

TEST(SimctlParser, StateWords) {
  std::vector<std::pair<const char*, State>> words = {
      {"Booted", State::booted},          {"Booting", State::booting},   {"Creating", State::booting},
      {"Shutting Down", State::shuttingDown}, {"Shutdown", State::shutdown}, {"booted", State::unknown},
      {"Shutting down", State::unknown},  {"Booted ", State::unknown},   {"", State::unknown},
  };
  for (const auto& [word, state] : words) EXPECT_EQ(SimctlParser::state(word), state) << word;
}

TEST(SimctlParser, Order) {
  auto sim = [](std::string name, std::string runtime, State state) {
    return Simulator{name + "-" + runtime, name, runtime, state, true};
  };
  // Input deliberately reversed from the expected order.
  std::vector<Simulator> simulators = {
      sim("iPhone 16", "iOS 9.3", State::shutdown),     sim("iPhone 16", "iOS 18.0", State::shutdown),
      sim("iPhone 16", "iOS 18.2", State::shutdown),    sim("iPhone 15", "iOS 18.2", State::shutdown),
      sim("iPhone 15", "iOS 18.2", State::booting),     sim("iPhone 15", "iOS 17.5", State::booted),
  };
  std::stable_sort(simulators.begin(), simulators.end(), SimctlParser::simulatorOrder);
  EXPECT_EQ(names(simulators), (std::vector<std::string>{"iOS 17.5 / iPhone 15", "iOS 9.3 / iPhone 16",
                                                         "iOS 18.2 / iPhone 15", "iOS 18.2 / iPhone 15",
                                                         "iOS 18.2 / iPhone 16", "iOS 18.0 / iPhone 16"}));
  // Equal keys keep simctl's order (the booting one was listed after the shut-down one, and stays after it).
  EXPECT_EQ(simulators[2].state, State::shutdown);
  EXPECT_EQ(simulators[3].state, State::booting);
}

TEST(SimctlParser, ParsedListKeepsDocumentOrderForEqualKeys) {
  auto simulators = readable(R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-2": [
    {"udid": "first", "name": "iPhone", "state": "Shutdown"},
    {"udid": "second", "name": "iPhone", "state": "Shutdown"},
    {"udid": "third", "name": "iPhone", "state": "Shutdown"}]}})");
  ASSERT_EQ(simulators.size(), 3u);
  EXPECT_EQ(simulators[0].id, "first");
  EXPECT_EQ(simulators[1].id, "second");
  EXPECT_EQ(simulators[2].id, "third");
}

TEST(SimctlParser, RuntimeDisplayName) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"com.apple.CoreSimulator.SimRuntime.iOS-18-2", "iOS 18.2"},
      {"com.apple.CoreSimulator.SimRuntime.iOS-26-0", "iOS 26.0"},
      {"com.apple.CoreSimulator.SimRuntime.iOS-17-5", "iOS 17.5"},
      {"com.apple.CoreSimulator.SimRuntime.watchOS-11-1", "watchOS 11 1"},
      {"com.apple.CoreSimulator.SimRuntime.iOS", "iOS"},
      {"com.apple.CoreSimulator.SimRuntime.iOS--18--2-", "iOS 18.2"},
      {"com.apple.CoreSimulator.SimRuntime.tvOS--18", "tvOS  18"},
      {"iOS-18-2.", "iOS 18.2"},
      {"...", "..."},
      {"", ""},
  };
  for (const auto& [identifier, name] : cases) EXPECT_EQ(SimctlParser::runtimeDisplayName(identifier), name) << identifier;
}

TEST(SimctlParser, AvailableRuntimeCount) {
  EXPECT_EQ(SimctlParser::availableRuntimeCount(fixtureFile("simctl/fastlane.DeviceManagerSimctlJsonRuntimesXcode11.json")), 2);
  EXPECT_EQ(SimctlParser::availableRuntimeCount(fixtureFile("simctl/go-xcode.simctl-list-json-full-xcode14beta.json")), 3);
  EXPECT_EQ(SimctlParser::availableRuntimeCount(R"({"runtimes": [
    {"identifier": "com.apple.CoreSimulator.SimRuntime.iOS-18-2", "isAvailable": true},
    {"identifier": "com.apple.CoreSimulator.SimRuntime.iOS-17-5", "isAvailable": false},
    {"identifier": "com.apple.CoreSimulator.SimRuntime.iOS-18-0"},
    {"identifier": "com.apple.CoreSimulator.SimRuntime.watchOS-11-1", "isAvailable": true}]})"),
            2);
  for (const char* bad : {"", "not json", R"({"devices": {}})", R"({"runtimes": {}})",
                          R"({"runtimes": [{"isAvailable": true}]})", R"({"runtimes": [{"identifier": 5}]})"})
    EXPECT_EQ(SimctlParser::availableRuntimeCount(bad), 0) << bad;
  EXPECT_EQ(SimctlParser::availableRuntimeCount(R"({"runtimes": []})"), 0);
}

TEST(Simulator, RuntimeMajorVersion) {
  std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"iOS 18.2", 18}, {"iOS 26.0", 26}, {"iOS 18", 18},       {"iOS", std::nullopt},
      {"", std::nullopt}, {"iOS .5", 5},  {"iOS +17.1", 17},     {"iOS -3", -3},
      {"iOS 18a.1", std::nullopt},        {"iOS +-18", std::nullopt}, {"iOS ++18", std::nullopt},
      {"iOS 99999999999999.0", std::nullopt}, {"watchOS 11 1", 1}, {"iOS 18.2 ", 18},
  };
  for (const auto& [runtime, major] : cases) {
    Simulator simulator{"U", "iPhone", runtime, State::shutdown, true};
    EXPECT_EQ(simulator.runtimeMajorVersion(), major) << '"' << runtime << '"';
  }
}

}  // namespace
}  // namespace corvale
