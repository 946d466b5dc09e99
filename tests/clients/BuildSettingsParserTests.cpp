#include "clients/BuildSettingsParser.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using nlohmann::json;

std::string settingsOutput(const std::vector<json>& targets, const std::string& before = "") {
  json array = json::array();
  for (const auto& settings : targets) array.push_back({{"target", "T"}, {"buildSettings", settings}});
  return before + array.dump(2);
}

TEST(BuildSettingsParser, RealOutputs) {
  auto iceCubes = BuildSettingsParser::product(
      testing::fixtureFile("show-build-settings/sweetpad.ice-cubes.IceCubesApp.Debug.iOS-Simulator.json"));
  ASSERT_TRUE(iceCubes);
  EXPECT_EQ(iceCubes->appPath,
            "/Users/hyzyla_home/Library/Developer/Xcode/DerivedData/IceCubesApp-ghsrshhtrtkrwmapcbfqgxikfpkc/Build/"
            "Products/Debug-iphonesimulator/Ice Cubes.app");
  EXPECT_EQ(iceCubes->bundleIdentifier, ".IceCubesApp");
  EXPECT_EQ(iceCubes->entitlementsPath,
            "/Users/hyzyla_home/Developer/sweetpad-lib/corpus/ice-cubes/IceCubesApp/App/IceCubesApp.entitlements");

  // A static library target comes first; the app target is picked.
  auto staticLibraries = BuildSettingsParser::product(
      testing::fixtureFile("show-build-settings/sweetpad.tuist-static-libraries.6-targets.Debug.iOS-Simulator.json"));
  ASSERT_TRUE(staticLibraries);
  EXPECT_EQ(staticLibraries->bundleIdentifier, "dev.tuist.App");
  EXPECT_TRUE(staticLibraries->appPath.ends_with("/Debug-iphonesimulator/App.app"));
  EXPECT_EQ(staticLibraries->entitlementsPath, std::nullopt);

  EXPECT_EQ(BuildSettingsParser::product(
                testing::fixtureFile("show-build-settings/sweetpad.showBuildSettings-FAILED-no-destination.txt")),
            std::nullopt);
}

TEST(BuildSettingsParser, Product) {
  const json app = {{"FULL_PRODUCT_NAME", "Shop.app"}, {"TARGET_BUILD_DIR", "/DD/Build/Products/Debug-iphonesimulator"},
                    {"PRODUCT_BUNDLE_IDENTIFIER", "com.example.shop"}};
  const json framework = {{"FULL_PRODUCT_NAME", "Core.framework"}, {"TARGET_BUILD_DIR", "/DD/F"},
                          {"PRODUCT_BUNDLE_IDENTIFIER", "com.example.core"}};
  auto with = [](json settings, const json& more) {
    settings.update(more);
    return settings;
  };
  struct Case {
    const char* name;
    std::string output;
    std::optional<AppProduct> expected;
  };
  const std::string appPath = "/DD/Build/Products/Debug-iphonesimulator/Shop.app";
  const std::vector<Case> cases = {
      {"framework then app: the app is picked", settingsOutput({framework, app}),
       AppProduct{appPath, "com.example.shop", std::nullopt}},
      {"no .app product: the first entry", settingsOutput({framework, with(framework, {{"FULL_PRODUCT_NAME", "X.a"}})}),
       AppProduct{"/DD/F/Core.framework", "com.example.core", std::nullopt}},
      {"text before the array", settingsOutput({app}, "Build settings from command line:\n    SDKROOT = [x]\n\n"),
       AppProduct{appPath, "com.example.shop", std::nullopt}},
      {"a trailing slash on the build folder", settingsOutput({with(app, {{"TARGET_BUILD_DIR", "/DD/P/"}})}),
       AppProduct{"/DD/P/Shop.app", "com.example.shop", std::nullopt}},
      {"relative entitlements against SRCROOT",
       settingsOutput({with(app, {{"CODE_SIGN_ENTITLEMENTS", "App/App.entitlements"}, {"SRCROOT", "/Users/dev/App"},
                                  {"PROJECT_DIR", "/elsewhere"}})}),
       AppProduct{appPath, "com.example.shop", "/Users/dev/App/App/App.entitlements"}},
      {"relative entitlements against PROJECT_DIR",
       settingsOutput({with(app, {{"CODE_SIGN_ENTITLEMENTS", "A.entitlements"}, {"PROJECT_DIR", "/p"}})}),
       AppProduct{appPath, "com.example.shop", "/p/A.entitlements"}},
      {"relative entitlements without a base", settingsOutput({with(app, {{"CODE_SIGN_ENTITLEMENTS", "A.entitlements"}})}),
       AppProduct{appPath, "com.example.shop", std::nullopt}},
      {"absolute entitlements unchanged",
       settingsOutput({with(app, {{"CODE_SIGN_ENTITLEMENTS", "/abs/A.entitlements"}, {"SRCROOT", "/s"}})}),
       AppProduct{appPath, "com.example.shop", "/abs/A.entitlements"}},
      {"empty entitlements", settingsOutput({with(app, {{"CODE_SIGN_ENTITLEMENTS", ""}, {"SRCROOT", "/s"}})}),
       AppProduct{appPath, "com.example.shop", std::nullopt}},
      {"picked entry without a bundle id", settingsOutput({json{{"FULL_PRODUCT_NAME", "Shop.app"}, {"TARGET_BUILD_DIR", "/D"}}}),
       std::nullopt},
      {"empty array", "[]", std::nullopt},
      {"an entry without buildSettings", R"([{"target":"T"}])", std::nullopt},
      {"a non-string setting", settingsOutput({with(app, {{"SWIFT_VERSION", 5}})}), std::nullopt},
      {"no JSON", "xcodebuild: error: no scheme", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildSettingsParser::product(c.output), c.expected) << c.name;
}

}  // namespace
}  // namespace corvale
