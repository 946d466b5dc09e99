#include "clients/SchemeListParser.h"
#include "runtime/OutsideJson.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using Names = std::vector<std::string>;

// xcodebuild's JSON is a document of whole lines among lines of its own, which may hold brackets too: before it
// (framework warnings, its invocation) and after it (a build session still waiting).
TEST(XcodebuildOutput, TheJsonAmongXcodebuildsOwnLines) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<nlohmann::json> expected;
  };
  const std::string warning =
      "--- xcodebuild: WARNING: Using the first of multiple matching destinations:\n"
      "{ platform:macOS, arch:arm64, id:00006000-0010000000000001, name:My Mac }\n"
      "{ platform:iOS, id:dvtdevice-DVTiPhonePlaceholder-iphoneos:placeholder, name:Any iOS Device }\n";
  const std::vector<Case> cases = {
      {"plain object", R"({"a":1})", nlohmann::json{{"a", 1}}},
      {"leading lines, one holding a bracket",
       "2026-05-30 xcodebuild[86564:80693959] [MT] IDERunDestination: note\nCommand line invocation: {x\n[1, 2]\n",
       nlohmann::json{1, 2}},
      {"a line after it", "{\n  \"a\" : 1\n}\nbuild session not created after 15 seconds - still waiting\n",
       nlohmann::json{{"a", 1}}},
      {"destination lines shaped like objects around it", warning + "[\n  {\"a\" : 1}\n]\n" + warning,
       nlohmann::json::array({nlohmann::json{{"a", 1}}})},
      {"a value that begins inside a line is not the document", "junk { \"k\": [1] }", std::nullopt},
      {"text after it on its last line spoils it", "[1] trailing", std::nullopt},
      {"no bracket at all", "xcodebuild: error: nothing", std::nullopt},
      {"empty", "", std::nullopt},
      {"unterminated", "{\"a\": [1, 2", std::nullopt},
      {"an unclosed object before a valid array", "{\"a\": [1]\n[2]", nlohmann::json::array({2})},
      {"closing brackets and quotes inside the document's strings", "x [\n{\"a\": \"]}[{\\\"\", \"b\": \"\\\\\"}",
       nlohmann::json{{"a", "]}[{\""}, {"b", "\\"}}},
      {"a stray quote on a line before it", "say \"hi [1]\r\n[1]\r\n", nlohmann::json::array({1})},
      {"10,000 brackets before it", std::string(10'000, '[') + "\n{\"a\":1}", nlohmann::json{{"a", 1}}},
      {"10,000 brackets and no document", std::string(10'000, '['), std::nullopt},
      {"10,000 open brackets, the last one closed inside the line", std::string(10'000, '[') + "]", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseOutsideJsonDocument(c.text), c.expected) << c.name;
}

TEST(SchemeListParser, ReadsRealListings) {
  auto workspace = testing::fixtureFile("xcodebuild-list/neoxcd.tca-workspace.list.json");
  auto listing = SchemeListParser::listing(workspace);
  EXPECT_EQ(listing.schemes.size(), 14u);
  EXPECT_EQ(listing.schemes.front(), "CaseStudies (SwiftUI)");
  EXPECT_EQ(listing.schemes.back(), "VoiceMemos");
  EXPECT_EQ(listing.configurations, Names{});

  auto project = SchemeListParser::listing(testing::fixtureFile("xcodebuild-list/sweetpad.ice-cubes.project.list.json"));
  EXPECT_EQ(project.configurations, (Names{"Debug", "Release"}));
  EXPECT_EQ(project.schemes.size(), 27u);
  EXPECT_EQ(project.schemes.front(), "Account");
}

TEST(SchemeListParser, PicksAndTolerates) {
  struct Case {
    const char* name;
    std::string output;
    Names schemes;
    Names configurations;
  };
  const std::vector<Case> cases = {
      {"workspace schemes win, project configurations win",
       R"({"project":{"schemes":["P"],"configurations":["PC"]},"workspace":{"schemes":["W"],"configurations":["WC"]}})",
       {"W"}, {"PC"}},
      {"falls back to the other object", R"({"project":{"configurations":["Debug"]},"workspace":{"schemes":["W"]}})",
       {"W"}, {"Debug"}},
      {"workspace without schemes gives the project's",
       R"({"project":{"schemes":["P"]},"workspace":{"configurations":["WC"]}})", {"P"}, {"WC"}},
      {"text lines before the JSON, one with a bracket",
       "Information about workspace \"Shop\" [beta]:\n{\"workspace\":{\"schemes\":[\"Shop\"]}}", {"Shop"}, {}},
      {"unknown keys ignored", R"({"project":{"name":"X","targets":["T"],"schemes":["S"]},"other":1})", {"S"}, {}},
      {"a wrong type anywhere we read empties both",
       R"({"project":{"schemes":["S"],"configurations":"Debug"}})", {}, {}},
      {"a non-string scheme empties both", R"({"workspace":{"schemes":["S", 3]}})", {}, {}},
      {"an array at the top", R"(["S"])", {}, {}},
      {"not JSON", "xcodebuild: error: 'Shop.xcodeproj' does not exist.", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SchemeListParser::schemes(c.output), c.schemes) << c.name;
    EXPECT_EQ(SchemeListParser::configurations(c.output), c.configurations) << c.name;
  }
}

}  // namespace
}  // namespace corvale
