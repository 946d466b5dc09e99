#include "models/SlimCategory.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using Labels = std::set<std::string>;

TEST(SlimCategory, CatalogueHoldsTheFifteenCategoriesInDisplayOrder) {
  struct Row {
    const char* id;
    const char* name;
    int megabytes;
    std::size_t labels;
  };
  const std::vector<Row> expected = {
      {"widgets", "Widgets & Wallpaper", 675, 3},
      {"siri", "Siri & Intelligence", 265, 29},
      {"search", "Spotlight & Search", 50, 5},
      {"icloud", "iCloud & Apple Account", 100, 21},
      {"store", "App Store, Push & StoreKit", 80, 14},
      {"pim", "Mail, Calendar & Contacts", 80, 8},
      {"web", "Safari Sync & Web Services", 50, 10},
      {"family", "Family & Screen Time", 65, 8},
      {"health", "Health, Home & Fitness", 135, 14},
      {"photos", "Photos & Media Analysis", 60, 8},
      {"apps", "News, Weather, Maps & Games", 90, 12},
      {"messaging", "Messages & FaceTime", 60, 7},
      {"connectivity", "Sharing & Device Connectivity", 65, 11},
      {"telemetry", "Ads, Diagnostics & Telemetry", 105, 11},
      {"other", "Other Background Services", 195, 14},
  };
  const auto& all = SlimCategory::all();
  ASSERT_EQ(all.size(), expected.size());
  std::size_t entries = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(all[i].id, expected[i].id);
    EXPECT_EQ(all[i].name, expected[i].name);
    EXPECT_EQ(all[i].approximateMegabytes, expected[i].megabytes);
    EXPECT_EQ(all[i].labels.size(), expected[i].labels);
    EXPECT_FALSE(all[i].downside.empty());
    entries += all[i].labels.size();
  }
  EXPECT_EQ(entries, 175u);
  EXPECT_EQ(SlimCategory::allLabels().size(), 170u);
  EXPECT_EQ(all[13].downside,
            "DeviceCheck plus analytics, diagnostics, and feedback services are unavailable.");
  EXPECT_EQ(all[4].labels,
            (std::vector<std::string>{"com.apple.appstored", "com.apple.appstorecomponentsd", "com.apple.apsd",
                                      "com.apple.itunescloudd", "com.apple.itunesstored", "com.apple.storekitd",
                                      "com.apple.amsaccountsd", "com.apple.amsengagementd",
                                      "com.apple.amsondevicestoraged", "com.apple.passd", "com.apple.financed",
                                      "com.apple.videosubscriptionsd", "com.apple.assetsubscriptiond",
                                      "com.apple.musicd"}));
}

TEST(SlimCategory, EveryLabelANeedKeepsIsACatalogueLabel) {
  for (auto need : allSlimNeeds) {
    SCOPED_TRACE(std::string(rawValue(need)));
    EXPECT_FALSE(keptLabels(need).empty());
    for (const auto& label : keptLabels(need)) EXPECT_TRUE(SlimCategory::allLabels().contains(label)) << label;
  }
  EXPECT_EQ(keptLabels(SlimNeed::siri),
            (std::vector<std::string>{"com.apple.assistantd", "com.apple.corespeechd", "com.apple.siriactionsd"}));
}

TEST(SlimCategory, LabelsToDisable) {
  Labels allIDs;
  for (const auto& category : SlimCategory::all()) allIDs.insert(category.id);
  struct Case {
    const char* name;
    Labels kept;
    std::set<SlimNeed> needs;
    std::size_t count;
    Labels stayRunning;
    Labels switchedOff;
  };
  const std::vector<Case> cases = {
      {"store only", {"store"}, {}, 156, {"com.apple.apsd", "com.apple.passd"}, {"com.apple.assistantd"}},
      {"store and Siri's need", {"store"}, {SlimNeed::siri}, 153,
       {"com.apple.assistantd", "com.apple.corespeechd", "com.apple.siriactionsd"}, {"com.apple.sirittsd"}},
      {"nothing kept but push", {}, {SlimNeed::push}, 169, {"com.apple.apsd"}, {"com.apple.storekitd"}},
      {"everything kept", allIDs, {SlimNeed::wallet, SlimNeed::push}, 0, {}, {}},
      {"icloud keeps a label store also lists", {"icloud"}, {}, 149, {"com.apple.amsaccountsd"}, {"com.apple.apsd"}},
      {"wallet needs labels of two switched-off categories", {}, {SlimNeed::wallet}, 168,
       {"com.apple.passd", "com.apple.financed"}, {"com.apple.merchantd"}},
      {"unknown ids change nothing", {"nonsense"}, {}, 170, {}, {"com.apple.apsd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = SlimCategory::labelsToDisable(c.kept, c.needs);
    EXPECT_EQ(result.size(), c.count);
    for (const auto& label : c.stayRunning) EXPECT_FALSE(result.contains(label)) << label;
    for (const auto& label : c.switchedOff) EXPECT_TRUE(result.contains(label)) << label;
  }
}

TEST(SlimCategory, ServiceChangesOnlyTouchTheCatalogueAndComeSorted) {
  struct Case {
    const char* name;
    Labels current;
    Labels wanted;
    ServiceChanges expected;
  };
  const std::vector<Case> cases = {
      {"already as wanted", {"com.apple.akd", "com.apple.apsd"}, {"com.apple.akd", "com.apple.apsd"}, {}},
      {"outside labels are never touched", {"com.example.private", "com.apple.akd"}, {"com.example.wanted"},
       {{}, {"com.apple.akd"}}},
      {"code-point order: upper case first",
       {"com.apple.searchd"},
       {"com.apple.akd", "com.apple.FamilyControlsAgent", "com.apple.searchd"},
       {{"com.apple.FamilyControlsAgent", "com.apple.akd"}, {}}},
      {"restore everything", {"com.apple.tipsd", "com.apple.PosterBoard", "com.apple.ind", "com.example.x"}, {},
       {{}, {"com.apple.PosterBoard", "com.apple.ind", "com.apple.tipsd"}}},
      {"both ways", {"com.apple.bird", "com.apple.ind"}, {"com.apple.ind", "com.apple.apsd"},
       {{"com.apple.apsd"}, {"com.apple.bird"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serviceChanges(c.current, c.wanted), c.expected);
  }
}

TEST(SlimCategory, ParseDisabledServices) {
  const std::string output =
      "disabled services = {\n"
      "\t\"com.apple.apsd\" => disabled\n"
      "\t\"com.apple.akd\" => enabled\n"
      "\t\"com.apple.bird\" => true\n"
      "\t\"com.apple.cloudd\" => false\n"
      "\t\"com.apple.ind\" =>   disabledForNow\r\n"
      "\t\"com.apple.apsd\" => disabled\n"
      "\t\"com.apple.noarrow\" disabled\n"
      "\t\"\" => disabled\n"
      "\t\"unclosed => disabled\n"
      "\n"
      "}\n";
  EXPECT_EQ(parseDisabledServices(output), (Labels{"com.apple.apsd", "com.apple.bird", "com.apple.ind", ""}));
  EXPECT_TRUE(parseDisabledServices("").empty());
}

TEST(SlimCategory, ParseSucceededLabels) {
  const std::string output =
      "corvale-ok com.apple.apsd\n"
      "   \tcorvale-ok com.apple.akd  \n"
      "corvale-ok\n"
      "corvale-ok \n"
      "corvale-fail com.apple.bird\n"
      "xcorvale-ok com.apple.ind\n";
  EXPECT_EQ(parseSucceededLabels(output, "corvale-ok "), (Labels{"com.apple.apsd", "com.apple.akd"}));
}

}  // namespace
}  // namespace corvale
