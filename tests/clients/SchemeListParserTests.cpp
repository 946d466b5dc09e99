#include "clients/JsonPayload.h"
#include "clients/SchemeListParser.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using Names = std::vector<std::string>;

TEST(JsonPayload, FindsTheFirstBracketWhereValidJsonBegins) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"plain object", R"({"a":1})", R"({"a":1})"},
      {"leading lines, one holding a bracket",
       "2026-05-30 xcodebuild[86564:80693959] [MT] IDERunDestination: note\nCommand line invocation: {x\n[1, 2]\n",
       "[1, 2]\n"},
      {"bracket inside a later valid object is not where it starts", "junk { \"k\": [1] }", "{ \"k\": [1] }"},
      {"trailing text spoils every start", "[1] trailing", std::nullopt},
      {"no bracket at all", "xcodebuild: error: nothing", std::nullopt},
      {"empty", "", std::nullopt},
      {"unterminated", "{\"a\": [1, 2", std::nullopt},
      {"an unclosed object before a valid array", "{\"a\": [1]", "[1]"},
      {"closing brackets and quotes inside the payload's strings", "x [\n{\"a\": \"]}[{\\\"\", \"b\": \"\\\\\"}",
       "{\"a\": \"]}[{\\\"\", \"b\": \"\\\\\"}"},
      {"a stray quote before the payload", "say \"hi [1]\r\n", "[1]\r\n"},
      {"10,000 brackets before the payload", std::string(10'000, '[') + "\n{\"a\":1}", "{\"a\":1}"},
      {"10,000 brackets and no payload", std::string(10'000, '['), std::nullopt},
      {"10,000 open brackets, the last one closed", std::string(10'000, '[') + "]", "[]"},
  };
  for (const auto& c : cases) {
    auto payload = jsonPayload(c.text);
    ASSERT_EQ(payload.has_value(), c.expected.has_value()) << c.name;
    if (payload) {
      EXPECT_EQ(std::string(*payload), *c.expected) << c.name;
    }
    EXPECT_EQ(parseJsonPayload(c.text).has_value(), c.expected.has_value()) << c.name;
  }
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
