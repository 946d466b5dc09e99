#include "presenters/AgentSettingsPresenter.h"
#include "presenters/SimulatorSettingsPresenter.h"
#include "presenters/StorageSettingsPresenter.h"
#include "presenters/UpdateSettingsPresenter.h"
#include "runtime/UserDefaults.h"
#include "support/LogStore.h"
#include "support/StoragePaths.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using nlohmann::json;
using testing::readAll;
using testing::TemporaryFolder;
using testing::writeFile;

Date utc(int year, unsigned month, unsigned day, int hour, int minute) {
  using namespace std::chrono;
  return sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)) + hours(hour) +
         minutes(minute);
}

TEST(UpdateSettingsPresenter, RowsFollowTheUpdateState) {
  struct Case {
    std::optional<Date> lastCheckedAt;
    bool isChecking;
    std::string lastChecked;
    bool checkNowEnabled;
    bool showsProgress;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, "Never", true, false},
      {std::nullopt, true, "Never", false, true},
      {utc(2026, 12, 12, 19, 40), false, "Dec 12, 2026, 7:40\u202FPM", true, false},
      {utc(2026, 1, 2, 8, 5), true, "Jan 2, 2026, 8:05\u202FAM", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastChecked);
    UpdateSettingsPresenter presenter{.automaticChecks = false,
                                      .lastCheckedAt = c.lastCheckedAt,
                                      .isChecking = c.isChecking,
                                      .version = "1.4.2",
                                      .build = "57",
                                      .manifestURL = "https://updates.example.org/corvale/appcast.json",
                                      .locale = "en_US",
                                      .timeZone = "UTC"};
    auto shown = presenter.present();
    // ICU versions differ on the blank before AM/PM; compare with a plain one.
    auto plain = [](std::string text) {
      for (auto at = text.find("\u202F"); at != std::string::npos; at = text.find("\u202F")) text.replace(at, 3, " ");
      return text;
    };
    EXPECT_EQ(plain(shown.lastChecked), plain(c.lastChecked));
    EXPECT_EQ(shown.checkNowEnabled, c.checkNowEnabled);
    EXPECT_EQ(shown.showsProgress, c.showsProgress);
    EXPECT_FALSE(shown.automaticChecks);
    EXPECT_EQ(shown.thisVersion, "1.4.2 (57)");
    EXPECT_EQ(shown.footer,
              "Corvale downloads a small file from updates.example.org at most once a day and sends nothing about "
              "you or your projects.");
  }
}

TEST(UpdateSettingsPresenter, ManifestHostIsTheUrlsHostAlone) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://corvale.example.com/corvale/appcast.json", "corvale.example.com"},
      {"http://127.0.0.1:8123/corvale/appcast.json", "127.0.0.1"},
      {"https://user:secret@host.example/x", "host.example"},
      {"not a url", ""},
      {"", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(urlHost(url), host) << url;
}

TEST(SimulatorSettingsPresenter, ToggleShowsKeptCategoriesInCatalogueOrder) {
  auto shown = SimulatorSettingsPresenter::present(SlimSettings{});
  EXPECT_FALSE(shown.isEnabled);
  ASSERT_EQ(shown.categories.size(), SlimCategory::all().size());
  std::vector<std::string> on;
  for (const auto& row : shown.categories)
    if (row.isOn) on.push_back(row.id);
  EXPECT_EQ(on, std::vector<std::string>{"store"});

  std::vector<SlimCategory> catalogue = {{"widgets", "Widgets & Wallpaper", "Widgets stop updating.", 675, {}},
                                         {"web", "Safari & Web", "Web views are slower.", 80, {}}};
  auto custom = SimulatorSettingsPresenter::present(SlimSettings{true, {"web", "gone"}}, catalogue);
  EXPECT_EQ(custom, (SimulatorSettingsPresentation{
                        true,
                        {{"widgets", "Widgets & Wallpaper", "≈675 MB · Widgets stop updating.", false},
                         {"web", "Safari & Web", "≈80 MB · Web views are slower.", true}}}));
}

TEST(SimulatorSettingsPresenter, ChangesReachSimulatorsJsonAndKeepUnknownIds) {
  TemporaryFolder folder;
  auto path = folder.path() / "simulators.json";
  {
    SharedRegistry registry;
    auto settings = registry.fileStorage<SlimSettings>(path.string(), SlimSettings{});
    SimulatorSettingsPresenter::setKept(settings, "siri", true);
    EXPECT_EQ(json::parse(readAll(path)), json::parse(R"({"isEnabled":false,"keptCategoryIDs":["siri","store"]})"));
  }

  writeFile(path, R"({"isEnabled": false, "keptCategoryIDs": ["store", "retired-category"]})");
  SharedRegistry registry;
  auto settings = registry.fileStorage<SlimSettings>(path.string(), SlimSettings{});
  SimulatorSettingsPresenter::setKept(settings, "store", false);
  SimulatorSettingsPresenter::setKept(settings, "store", true);
  SimulatorSettingsPresenter::setKept(settings, "web", true);
  SimulatorSettingsPresenter::setKept(settings, "web", false);
  SimulatorSettingsPresenter::setEnabled(settings, true);
  EXPECT_EQ(json::parse(readAll(path)),
            json::parse(R"({"isEnabled":true,"keptCategoryIDs":["retired-category","store"]})"));
}

TEST(AgentSettingsPresenter, SwitchStoresTheChoiceBeforeStartingOrStopping) {
  auto defaults = std::make_shared<InMemoryUserDefaults>();
  SharedRegistry registry(defaults);
  auto isEnabled = registry.appStorage<bool>(AgentSettingsPresenter::enabledKey, true);
  EXPECT_TRUE(AgentSettingsPresenter::present(isEnabled.get(), "Not running").isEnabled);  // absent reads as on

  std::vector<std::string> calls;
  auto record = [&](const char* name) {
    return [&, name] {
      calls.push_back(std::string(name) + " after " +
                      (defaults->boolValue(AgentSettingsPresenter::enabledKey).value_or(true) ? "true" : "false"));
    };
  };
  AgentSettingsPresenter::setEnabled(isEnabled, false, record("start"), record("stop"));
  EXPECT_EQ(defaults->boolValue(AgentSettingsPresenter::enabledKey), false);
  AgentSettingsPresenter::setEnabled(isEnabled, true, record("start"), record("stop"));
  EXPECT_EQ(defaults->boolValue(AgentSettingsPresenter::enabledKey), true);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop after false", "start after true"}));

  EXPECT_EQ(AgentSettingsPresenter::present(true, "Running at http://127.0.0.1:4747"),
            (AgentSettingsPresentation{true, "Running at http://127.0.0.1:4747", "curl http://127.0.0.1:4747/"}));
}

TEST(StorageSettingsPresenter, FoldersAreTheOnesTheFilesLiveIn) {
  TemporaryFolder home;
  auto paths = Paths::forHome(home.path());
  auto rows = StorageSettingsPresenter::folders(paths);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].path, StoragePaths{paths}.projectsFile().parent_path().string());
  EXPECT_EQ(rows[1].title, "Build logs");
  EXPECT_EQ(rows[1].path, LogStore::url(paths, UUID{}).parent_path().string());
  EXPECT_EQ(rows[1].caption, "One log per project. Safe to delete at any time.");
}

}  // namespace
}  // namespace corvale
