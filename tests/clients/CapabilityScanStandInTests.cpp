#include "clients/XcodeClient.h"
#include "support/CapabilityScan.h"
#include "support/FakeXcode.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

// The app the stand-in builds for the sample project: entitlements with push and iCloud, an Info.plist with a
// speech usage description and remote notifications, and a widget extension.
TEST(CapabilityScanStandIn, BuiltSampleAppWithItsExtension) {
  FakeXcode fake;
  XcodeClient client = XcodeClient::live(fake.toolPaths(), fake.paths());
  Project project;
  project.path = (fake.copyProject("SyncUps") / "SyncUps.xcodeproj").string();
  project.scheme = "SyncUps";
  project.configuration = "Debug";
  project.destinationUDID = fake.simulators().front().udid;

  auto stream = client.build(BuildRequest{project, false});
  std::optional<BuildEvent> last;
  while (auto event = stream.next()) last = event;
  ASSERT_EQ(last, BuildEvent::finished(0));
  auto product = client.resolveProduct(project, {});
  ASSERT_TRUE(product.hasValue()) << product.error().description();
  ASSERT_TRUE(product->entitlementsPath);

  EXPECT_EQ(CapabilityScan::needs(product->appPath, product->entitlementsPath),
            (std::set<SlimNeed>{SlimNeed::push, SlimNeed::iCloud, SlimNeed::speech, SlimNeed::widgets}));
}

}  // namespace
}  // namespace corvale
