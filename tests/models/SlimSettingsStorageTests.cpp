/*
 * Exercises SlimSettings kept on disk through SharedRegistry::fileStorage in a temporary folder.
 * Reading gives the defaults when the file is missing or undecodable. A change made through
 * withLock writes the whole value back to the file. The file is written only on a change, so a bad
 * file survives a plain read.
 */
#include "models/SlimSettings.h"
#include "runtime/Shared.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using testing::readAll;
using testing::TemporaryFolder;
using testing::writeFile;

TEST(SlimSettingsStorage, MissingFileGivesTheDefaultsAndAChangeWritesBothMembers) {
  TemporaryFolder folder;
  auto path = folder.path() / "simulators.json";
  SharedRegistry registry;
  auto settings = registry.fileStorage<SlimSettings>(path.string(), SlimSettings{});
  EXPECT_EQ(settings.get(), SlimSettings{});
  // Reading the defaults must not create the file.
  EXPECT_FALSE(std::filesystem::exists(path));
  settings.withLock([](SlimSettings& value) { value.isEnabled = true; });
  // The default keptCategoryIDs ["store"] appears in the file even though only isEnabled changed,
  // because both members are encoded.
  EXPECT_EQ(nlohmann::json::parse(readAll(path)), nlohmann::json::parse(R"({"isEnabled":true,"keptCategoryIDs":["store"]})"));
}

TEST(SlimSettingsStorage, AnUnreadableFileIsLeftAloneUntilTheUserChangesASetting) {
  TemporaryFolder folder;
  auto path = folder.path() / "simulators.json";
  writeFile(path, R"({"isEnabled": "sometimes"})");
  SharedRegistry registry;
  auto settings = registry.fileStorage<SlimSettings>(path.string(), SlimSettings{});
  EXPECT_EQ(settings.get(), SlimSettings{});
  // The undecodable text stays byte for byte, since nothing was changed.
  EXPECT_EQ(readAll(path), R"({"isEnabled": "sometimes"})");
}

TEST(SlimSettingsStorage, AFileWithOnlySomeMembersFillsTheRest) {
  TemporaryFolder folder;
  auto path = folder.path() / "simulators.json";
  writeFile(path, R"({"keptCategoryIDs": []})");
  SharedRegistry registry;
  // The missing isEnabled falls back to false, while the explicit empty list is kept rather than
  // replaced by the default.
  EXPECT_EQ(registry.fileStorage<SlimSettings>(path.string(), SlimSettings{}).get(), (SlimSettings{false, {}}));
}

}  // namespace
}  // namespace corvale
