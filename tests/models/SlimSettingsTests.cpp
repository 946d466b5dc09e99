/*
 * Checks decodeSlimSettings, the JSON encoding of SlimSettings, and equality of
 * SimulatorSlimStatus. Decoding fills missing or null members with false and {"store"}, keeps an
 * explicit empty list, drops duplicate IDs and ignores extra keys. It rejects any member of the
 * wrong type and any top level that is not an object. Encoding always writes both members, in
 * sorted order.
 */
#include "models/SimulatorSlimStatus.h"
#include "models/SlimSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using nlohmann::json;

TEST(SlimSettings, DecodingFillsMissingMembersWithDefaults) {
  struct Case {
    const char* text;
    std::optional<SlimSettings> expected;  // none: undecodable
  };
  // ["siri", "web", "siri"] decodes to {"siri", "web"}, so the IDs are held as a set and the
  // duplicate collapses.
  const std::vector<Case> cases = {
      {R"({})", SlimSettings{false, {"store"}}},
      {R"({"isEnabled": true})", SlimSettings{true, {"store"}}},
      {R"({"isEnabled": null, "keptCategoryIDs": null})", SlimSettings{false, {"store"}}},
      {R"({"keptCategoryIDs": []})", SlimSettings{false, {}}},
      {R"({"keptCategoryIDs": ["siri", "web", "siri"], "extra": 1})", SlimSettings{false, {"siri", "web"}}},
      {R"({"isEnabled": "yes"})", std::nullopt},
      {R"({"isEnabled": 1})", std::nullopt},
      {R"({"keptCategoryIDs": "store"})", std::nullopt},
      {R"({"keptCategoryIDs": ["store", 3]})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The decoded value tests true on success, and error() gives the failure text shown when an
    // expected success fails.
    auto decoded = decodeSlimSettings(json::parse(c.text));
    if (c.expected) {
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(*decoded, *c.expected);
    } else {
      EXPECT_FALSE(decoded);
    }
  }
}

TEST(SlimSettings, EncodingWritesBothMembersAndRoundTrips) {
  for (const auto& settings : {SlimSettings{}, SlimSettings{true, {}}, SlimSettings{true, {"web", "apps", "store"}}}) {
    json encoded = settings;
    EXPECT_TRUE(encoded.contains("isEnabled"));
    EXPECT_TRUE(encoded.contains("keptCategoryIDs"));
    EXPECT_EQ(decodeSlimSettings(encoded).value(), settings);
  }
  // "apps" comes before "web" although the settings were built in the other order, so the set
  // sorts the IDs and dump gives a stable text.
  EXPECT_EQ(json(SlimSettings{true, {"web", "apps"}}).dump(), R"({"isEnabled":true,"keptCategoryIDs":["apps","web"]})");
}

TEST(SimulatorSlimStatus, AMissingFootprintDiffersFromAMeasuredOne) {
  // With the same disabled count of 3, a nullopt footprint must compare unequal to a measured one.
  EXPECT_NE((SimulatorSlimStatus{3, std::nullopt}), (SimulatorSlimStatus{3, SimulatorFootprint{1, 0}}));
}

}  // namespace
}  // namespace corvale
