/*
 * Checks that SlimNeed converts between enum cases and their raw string names, both directly and
 * through nlohmann::json. The tests fix the exact raw names and the order of allSlimNeeds. They
 * require exact, case-sensitive parsing, and they check that needsFromRawValues turns an optional
 * list into a set.
 */
#include "models/SlimNeed.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

TEST(SlimNeed, RawValuesAreTheCaseNamesInDeclarationOrder) {
  std::vector<std::string> names;
  for (auto need : allSlimNeeds) names.emplace_back(rawValue(need));
  EXPECT_EQ(names, (std::vector<std::string>{"push", "storeKit", "universalLinks", "widgets", "photos", "contacts",
                                             "calendar", "reminders", "health", "homeKit", "siri", "speech", "iCloud",
                                             "wallet", "gameCenter", "family", "mail", "messages"}));
  // Each case must parse back from its own raw value, while "Push" and "icloud" fail, so matching
  // is case-sensitive.
  for (auto need : allSlimNeeds) EXPECT_EQ(slimNeedFromRaw(rawValue(need)), need);
  EXPECT_EQ(slimNeedFromRaw("Push"), std::nullopt);
  EXPECT_EQ(slimNeedFromRaw("icloud"), std::nullopt);
}

TEST(SlimNeed, NeedsFromRawValuesDropsUnknownNamesAndDuplicates) {
  EXPECT_TRUE(needsFromRawValues(std::nullopt).empty());
  // The result is a std::set, so "push" given twice yields one member, and the unknown "teleport"
  // is dropped rather than failing the whole list.
  EXPECT_EQ(needsFromRawValues(std::vector<std::string>{"push", "push", "teleport"}), std::set<SlimNeed>{SlimNeed::push});
}

TEST(SlimNeed, JSONIsTheRawString) {
  EXPECT_EQ(nlohmann::json(SlimNeed::gameCenter), "gameCenter");
  EXPECT_EQ(nlohmann::json("iCloud").get<SlimNeed>(), SlimNeed::iCloud);
  // A misspelled name and a non-string both throw json::exception instead of giving some default
  // case.
  EXPECT_THROW(nlohmann::json("Push").get<SlimNeed>(), nlohmann::json::exception);
  EXPECT_THROW(nlohmann::json(3).get<SlimNeed>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace corvale
