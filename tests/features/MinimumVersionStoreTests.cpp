#include "features/MinimumVersionStore.h"
#include "support/StoragePaths.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using testing::readAll;
using testing::TemporaryFolder;
using testing::writeFile;

struct FloorHarness {
  TemporaryFolder home;
  MinimumVersionStore store = MinimumVersionStore::at(Paths::forHome(home.path()));
};

TEST(MinimumVersionStore, LivesInTheApplicationSupportFolderAsJson) {
  FloorHarness h;
  EXPECT_EQ(h.store.file(), h.home / "Library/Application Support/Corvale/minimum-version.json");
  h.store.storeIfNewer(" 2.1.0\n", 100);
  EXPECT_EQ(nlohmann::json::parse(readAll(h.store.file())), nlohmann::json::parse(R"({"version":"2.1.0","issuedAt":100})"));
}

TEST(MinimumVersionStore, ANewerOrEqualIssueReplacesAndABlankVersionLiftsTheFloor) {
  struct Step {
    std::optional<std::string> version;
    std::int64_t issuedAt;
    std::optional<MinimumVersion> stored;
  };
  const std::vector<Step> steps = {
      {"2.0", 10, MinimumVersion{"2.0", 10}},
      {"3.0", 9, MinimumVersion{"2.0", 10}},     // older issue: ignored
      {"   ", 9, MinimumVersion{"2.0", 10}},     // even a blank one
      {"2.5", 10, MinimumVersion{"2.5", 10}},    // same issue: replaces
      {"\t2.6 \r\n", 11, MinimumVersion{"2.6", 11}},
      {"  ", 11, std::nullopt},                  // blank: lifted
      {"1.0", -5, MinimumVersion{"1.0", -5}},    // nothing stored: any issue counts
      {std::nullopt, -5, std::nullopt},          // absent counts as blank
  };
  FloorHarness h;
  for (const auto& step : steps) {
    h.store.storeIfNewer(step.version, step.issuedAt);
    EXPECT_EQ(h.store.stored(), step.stored) << (step.version ? *step.version : "(none)") << " at " << step.issuedAt;
  }
  EXPECT_FALSE(std::filesystem::exists(h.store.file()));
}

TEST(MinimumVersionStore, AFloorAppliesOnlyToOlderVersions) {
  FloorHarness h;
  EXPECT_EQ(h.store.currentRequirement("1.0"), std::nullopt);
  h.store.storeIfNewer("2.0", 1);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"1.9.9", true}, {"1.10", true}, {"2.0", false}, {"2.0.0", false}, {"2.0.1", false}, {"10.0", false}};
  for (const auto& [running, applies] : cases)
    EXPECT_EQ(h.store.currentRequirement(running), applies ? std::optional(MinimumVersion{"2.0", 1}) : std::nullopt)
        << running;
}

TEST(MinimumVersionStore, AnUndecodableFloorCountsAsNoneAndIsSetAsideByTheNextOne) {
  const std::vector<std::string> undecodable = {
      "not json", R"({"version":"9.0"})", R"({"version":9,"issuedAt":5})", R"({"version":"9.0","issuedAt":1.5})",
      R"({"version":"9.0","issuedAt":18446744073709551615})", R"(["9.0",5])"};
  for (const auto& contents : undecodable) {
    FloorHarness h;
    writeFile(h.store.file(), contents);
    EXPECT_EQ(h.store.currentRequirement("1.0"), std::nullopt) << contents;
    h.store.storeIfNewer("2.0", -1);  // any issue beats a record that can't be read
    EXPECT_EQ(h.store.stored(), (MinimumVersion{"2.0", -1})) << contents;
    auto aside = h.store.file();
    aside += ".unreadable";
    EXPECT_EQ(readAll(aside), contents);
  }
}

}  // namespace
}  // namespace corvale
