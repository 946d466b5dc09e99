// A workspace as real ones come: library, framework, package and test schemes beside the app, and a scheme whose
// settings list libraries and test bundles around the app. What a user opening it gets, through the stand-in
// toolchain with real processes, a real store and real files.
#include "ProjectRootDouble.h"

#include "runtime/Store.h"
#include "StandInHarness.h"
#include "support/FakeXcode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using PF = ProjectFeature;
using ::testing::HasSubstr;

using TestedStore = Store<testing::ProjectRootDouble>;

TEST(ProjectFeatureMultiTargetIntegration, TheFirstSchemeIsChosenAndOnlyTheAppSchemeRuns) {
  testing::StandInHarness h;
  Project project;
  project.id = UUID::random();
  project.name = "Transitive";
  project.path = (FakeXcode::fixtureProject("Transitive") / "Transitive.xcworkspace").string();
  project.configuration = "Debug";
  project.destinationUDID = h.fake.simulator("iPhone 15").udid;
  project.attachOnRun = false;
  TestedStore store(PF::State::make(project, *h.deps.shared, h.deps.paths), testing::ProjectRootDouble{ProjectFeature(h.deps)},
                    h.queue);
  const auto& state = store.state();
  auto settled = [&] { return h.pumpUntil([&] { return !isBusy(state.phase) && store.runningEffectCount() == 0; }); };

  store.send(PF::OnAppear{});
  ASSERT_TRUE(settled());
  EXPECT_EQ(state.availableSchemes, (std::vector<std::string>{"A", "App", "AppTests", "B", "Kit", "Kit-Package", "KitTests",
                                                              "Transitive-Workspace"}));
  // The first scheme in xcodebuild's order is a static library's.
  EXPECT_EQ(state.project.scheme, "A");

  // It builds, but has no app: the first entry of its settings is the library, and simctl refuses to install that.
  store.send(PF::BuildAndRunTapped{});
  ASSERT_TRUE(settled());
  EXPECT_EQ(state.phase, BuildPhase::failed);
  ASSERT_TRUE(state.statusMessage.has_value());
  EXPECT_THAT(*state.statusMessage, HasSubstr("An application bundle was not found at the provided path."));
  ASSERT_EQ(h.fake.calls("xcrun", {"simctl", "install"}).size(), 1u);
  EXPECT_TRUE(h.fake.calls("xcrun", {"simctl", "install"})[0].args.back().ends_with("/Debug-iphonesimulator/libA.a"));

  // The app's scheme lists A and ATests before the app; the app is found among them and launched.
  store.send(PF::SchemeSelected{"App"});
  store.send(PF::BuildAndRunTapped{});
  ASSERT_TRUE(settled());
  EXPECT_EQ(state.statusMessage, "Launched.");
  EXPECT_EQ(state.phase, BuildPhase::succeeded);
  const auto launches = h.fake.calls("xcrun", {"simctl", "launch"});
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].args.back(), "dev.tuist.App");

  // Versions come from the first entry with a MARKETING_VERSION: here the ATests bundle's 1.0 (1), listed before
  // the app's own 2.4.1 (57).
  store.send(PF::EditVersionTapped{});
  ASSERT_TRUE(settled());
  EXPECT_EQ(state.marketingVersion, "1.0");
  EXPECT_EQ(state.buildNumber, "1");
}

}  // namespace
}  // namespace corvale
