#include "clients/Shell.h"
#include "clients/ToolPaths.h"
#include "support/FakeXcode.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(ToolPaths, TheToolRootFromTheEnvironmentPrefixesEveryToolAndShellRunsTheStandIn) {
  FakeXcode fake;
  ::setenv("CORVALE_TOOL_ROOT", (fake.root().string() + "/").c_str(), 1);
  ToolPaths tools = ToolPaths::live();
  ::unsetenv("CORVALE_TOOL_ROOT");
  EXPECT_EQ(tools.xcrun(), fake.root().string() + "/usr/bin/xcrun");
  EXPECT_EQ(tools.plistBuddy(), fake.root().string() + "/usr/libexec/PlistBuddy");
  EXPECT_EQ(ToolPaths::live().xcrun(), "/usr/bin/xcrun");

  auto version = Shell::capture(tools.xcrun(), {"xcodebuild", "-version"});
  ASSERT_TRUE(version.hasValue()) << version.error().message;
  EXPECT_EQ(version->exitCode, 0);
  EXPECT_EQ(version->output.rfind("Xcode ", 0), 0u) << version->output;
  ASSERT_EQ(fake.calls().size(), 1u);
  EXPECT_EQ(fake.calls()[0], (FakeXcode::Call{"xcrun", {"xcodebuild", "-version"}, fake.calls()[0].cwd}));
}

}  // namespace
}  // namespace corvale
