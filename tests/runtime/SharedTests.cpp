#include "runtime/IdentifiedVector.h"
#include "runtime/Shared.h"
#include "runtime/UserDefaults.h"
#include "runtime/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace corvale {
namespace {

namespace fs = std::filesystem;

struct Item {
  int id;
  std::string name;
  bool operator==(const Item&) const = default;
};
void to_json(nlohmann::json& json, const Item& item) { json = {{"id", item.id}, {"name", item.name}}; }
void from_json(const nlohmann::json& json, Item& item) {
  item.id = json.at("id").get<int>();
  item.name = json.at("name").get<std::string>();
}

class TempFolder {
 public:
  TempFolder() : m_path(fs::temp_directory_path() / ("corvale-shared-" + UUID::random().uuidString())) {
    fs::create_directories(m_path);
  }
  ~TempFolder() { fs::remove_all(m_path); }
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

std::string contents(const fs::path& path) { return readFile(path).value_or("<missing>"); }

TEST(Shared, FileStorageRoundTripsThroughAFreshRegistry) {
  TempFolder folder;
  auto file = (folder.path() / "items.json").string();
  {
    SharedRegistry registry;
    auto items = registry.fileStorage<IdentifiedVector<Item>>(file, {});
    EXPECT_TRUE(items.get().empty());
    EXPECT_FALSE(fs::exists(file));  // nothing written until something changes
    items.withLock([](auto& list) { list.append({1, "one"}); list.append({2, "two"}); });
    // One value per key: a second lookup sees the same storage.
    EXPECT_EQ(registry.fileStorage<IdentifiedVector<Item>>(file, {}).get().size(), 2u);
  }
  SharedRegistry reopened;
  auto items = reopened.fileStorage<IdentifiedVector<Item>>(file, {});
  EXPECT_EQ(items.get(), (IdentifiedVector<Item>{{1, "one"}, {2, "two"}}));
}

TEST(Shared, AnUnreadableFileIsNeverOverwrittenWithDefaults) {
  struct Case {
    const char* name;
    std::string text;
  };
  for (const Case& c : {Case{"not JSON", "{ this is not json"}, Case{"wrong shape", R"({"id": 1})"},
                        Case{"duplicate ids", R"([{"id":1,"name":"a"},{"id":1,"name":"b"}])"}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    auto file = folder.path() / "items.json";
    std::ofstream(file) << c.text;
    SharedRegistry registry;
    auto items = registry.fileStorage<IdentifiedVector<Item>>(file.string(), {{9, "fallback"}});
    EXPECT_EQ(items.get(), (IdentifiedVector<Item>{{9, "fallback"}}));
    EXPECT_EQ(contents(file), c.text);  // reading alone leaves it as it was
    items.withLock([](auto& list) { list.append({3, "three"}); });
    // The first change keeps the user's bytes beside the new file.
    EXPECT_EQ(contents(fs::path(file.string() + ".unreadable")), c.text);
    EXPECT_NE(contents(file).find("three"), std::string::npos);
  }
}

TEST(Shared, AWriteCreatesItsFolderAndAFailedOneIsReported) {
  TempFolder folder;
  // A new home: the application-support folder does not exist yet.
  const auto file = folder.path() / "Library" / "Application Support" / "Corvale" / "projects.json";
  SharedRegistry registry;
  registry.fileStorage<IdentifiedVector<Item>>(file.string(), {}).withLock([](auto& list) { list.append({1, "one"}); });
  EXPECT_NE(contents(file).find("one"), std::string::npos);

  // A file where its folder should be: nothing can be written, and the reason reaches stderr with the path.
  const auto inTheWay = folder.path() / "in-the-way";
  std::ofstream(inTheWay) << "keep";
  const auto blocked = inTheWay / "blocked.json";
  ::testing::internal::CaptureStderr();
  registry.fileStorage<IdentifiedVector<Item>>(blocked.string(), {}).withLock([](auto& list) { list.append({2, "two"}); });
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find(blocked.string()), std::string::npos) << reported;
  EXPECT_EQ(contents(inTheWay), "keep");
}

TEST(Shared, ObserversHearChangesButNotEqualWrites) {
  SharedRegistry registry;
  auto value = registry.inMemory<int>("corvale.count", 1);
  std::vector<int> seen;
  auto connection = value.observe([&](const int& v) { seen.push_back(v); });
  value.set(1);
  value.set(2);
  value.withLock([](int& v) { v += 3; });
  EXPECT_EQ(seen, (std::vector<int>{2, 5}));
  EXPECT_TRUE(registry.inMemory<int>("corvale.count", 0).sameStorage(value));
}

TEST(UserDefaults, AbsentDiffersFromFalseAndTypesSurviveTheFile) {
  TempFolder folder;
  auto file = folder.path() / "defaults.json";
  // Sub-second: the instant must come back exactly.
  auto date = Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(1'700'000'000) +
                                                              std::chrono::nanoseconds(123'456'789)));
  {
    JsonFileUserDefaults defaults(file);
    EXPECT_FALSE(defaults.boolValue("corvale.agentServerEnabled").has_value());
    defaults.set("corvale.agentServerEnabled", false);
    defaults.set("corvale.skippedUpdateVersion", std::string("1.2"));
    defaults.set("corvale.lastUpdateCheckAt", date);
  }
  JsonFileUserDefaults reopened(file);
  EXPECT_EQ(reopened.boolValue("corvale.agentServerEnabled"), std::optional<bool>(false));
  EXPECT_EQ(reopened.string("corvale.skippedUpdateVersion"), std::optional<std::string>("1.2"));
  EXPECT_EQ(reopened.date("corvale.lastUpdateCheckAt"), std::optional<Date>(date));
  EXPECT_FALSE(reopened.boolValue("corvale.skippedUpdateVersion").has_value());  // another type is absent

  SharedRegistry registry(std::make_shared<JsonFileUserDefaults>(file));
  auto enabled = registry.appStorage<bool>("corvale.agentServerEnabled", true);
  EXPECT_FALSE(enabled.get());
  auto checkedAt = registry.appStorage<std::optional<Date>>("corvale.lastUpdateCheckAt", std::nullopt);
  EXPECT_EQ(checkedAt.get(), std::optional<Date>(date));
  checkedAt.set(std::nullopt);  // an absent optional removes its key
  EXPECT_FALSE(JsonFileUserDefaults(file).date("corvale.lastUpdateCheckAt").has_value());
}

TEST(UserDefaults, ADateOutsideTheClocksRangeIsAbsent) {
  TempFolder folder;
  auto file = folder.path() / "defaults.json";
  std::ofstream(file) << R"({"far": {"date": 1e300}, "before": {"date": -1e19}, "edge": {"date": 9.3e9},)"
                         R"( "fine": {"date": -86400.5}, "other": 1})";
  JsonFileUserDefaults defaults(file);
  for (const char* key : {"far", "before", "edge"}) EXPECT_FALSE(defaults.date(key).has_value()) << key;
  EXPECT_EQ(defaults.date("fine"), std::optional<Date>(Date(std::chrono::milliseconds(-86'400'500))));
  EXPECT_EQ(defaults.number("other"), std::optional<double>(1));
}

TEST(UserDefaults, AnUnreadableFileIsSetAsideBeforeTheFirstWrite) {
  TempFolder folder;
  auto file = folder.path() / "defaults.json";
  std::ofstream(file) << "[not, json";
  JsonFileUserDefaults defaults(file);
  EXPECT_FALSE(defaults.boolValue("corvale.hasCompletedOnboarding").has_value());
  EXPECT_EQ(contents(file), "[not, json");
  defaults.set("corvale.hasCompletedOnboarding", true);
  EXPECT_EQ(contents(fs::path(file.string() + ".unreadable")), "[not, json");
  EXPECT_EQ(JsonFileUserDefaults(file).boolValue("corvale.hasCompletedOnboarding"), std::optional<bool>(true));
}

}  // namespace
}  // namespace corvale

namespace corvale {
namespace {

TEST(AtomicFile, AReplacedFileKeepsItsPermissions) {
  TempFolder folder;
  auto file = folder.path() / "project.pbxproj";
  std::ofstream(file) << "old";
  std::filesystem::permissions(file, std::filesystem::perms(0600));
  EXPECT_FALSE(writeFileAtomically(file, "new"));
  EXPECT_EQ(contents(file), "new");
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms(0600));
  auto fresh = folder.path() / "fresh.json";
  EXPECT_FALSE(writeFileAtomically(fresh, "{}"));
  EXPECT_EQ(std::filesystem::status(fresh).permissions() & std::filesystem::perms::all, std::filesystem::perms(0644));
}

}  // namespace
}  // namespace corvale
