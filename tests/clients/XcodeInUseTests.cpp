#include "clients/XcodeInUse.h"
#include "support/FakeXcode.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(XcodeInUse, TheAppIsTheBundleThatHoldsTheDeveloperFolder) {
  struct Case {
    std::string printed;
    std::optional<XcodeInUse> xcode;
  };
  const std::string beta = "/Applications/Xcode-beta.app";
  for (const auto& c : std::vector<Case>{
           {beta + "/Contents/Developer", XcodeInUse{beta + "/Contents/Developer", beta}},
           {beta + "/Contents/Developer/", XcodeInUse{beta + "/Contents/Developer", beta}},
           {"/Users/me/Xcodes/Xcode 16.4.app/Contents/Developer",
            XcodeInUse{"/Users/me/Xcodes/Xcode 16.4.app/Contents/Developer", "/Users/me/Xcodes/Xcode 16.4.app"}},
           {"/Library/Developer/CommandLineTools", XcodeInUse{"/Library/Developer/CommandLineTools", std::nullopt}},
           {"/opt/Xcode/Contents/Developer", XcodeInUse{"/opt/Xcode/Contents/Developer", std::nullopt}},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(XcodeInUse::from(c.printed), c.xcode) << c.printed;
  }
}

TEST(XcodeInUse, FindAsksXcodeSelect) {
  FakeXcode fake;
  const auto app = fake.useXcode(27, "Xcode-beta.app");
  auto found = XcodeInUse::find(fake.toolPaths(), {});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (XcodeInUse{(app / "Contents/Developer").string(), app.string()}));

  fake.fail("xcode-select", {"-p"}, {"xcode-select: error: unable to get active developer directory"}, 2);
  found = XcodeInUse::find(fake.toolPaths(), {});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, std::nullopt);

  EXPECT_FALSE(XcodeInUse::find(ToolPaths::withRoot("/nonexistent-corvale-tool-root"), {}));
}

}  // namespace
}  // namespace corvale
