#include "support/ProjectDiscovery.h"
#include "support/FixtureFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace corvale {
namespace {

using Paths = std::vector<std::filesystem::path>;
using testing::TemporaryFolder;

TEST(ProjectDiscovery, FindsBundlesWhereProjectsLive) {
  TemporaryFolder root;
  for (const char* folder : {
           "App/App.xcodeproj/project.xcworkspace",  // never listed: the bundle isn't entered
           "App/App.xcworkspace",
           "Lib/Lib.xcodeproj",
           "Pods/Pod.xcodeproj",
           "build/Generated.xcodeproj",
           "web/node_modules/rn/ios/RN.xcodeproj",
           ".hidden/Hidden.xcodeproj",
           "Vendor.framework/Inner.xcodeproj",
           "a/b/c/d/e/Six.xcodeproj",
           "a/b/c/d/e/f/Seven.xcodeproj",
       }) {
    std::filesystem::create_directories(root / folder);
  }
  // A link back up the tree is not followed.
  std::filesystem::create_directory_symlink(root.path(), root / "a/loop");

  EXPECT_EQ(ProjectDiscovery::discover({root.path()}),
            (Paths{root / "App/App.xcworkspace", root / "Lib/Lib.xcodeproj", root / "a/b/c/d/e/Six.xcodeproj"}));
  // The project picked on its own stays: no workspace is listed beside it.
  EXPECT_EQ(ProjectDiscovery::discover({root / "App/App.xcodeproj"}), (Paths{root / "App/App.xcodeproj"}));
  // A picked bundle is taken as it is, without looking at the disk.
  EXPECT_EQ(ProjectDiscovery::discover({root / "Gone.xcworkspace", root / "missing-folder"}),
            (Paths{root / "Gone.xcworkspace"}));
  EXPECT_EQ(ProjectDiscovery::scan(root / "missing-folder"), Paths{});
}

TEST(ProjectDiscovery, StopsAfterAHundredBundles) {
  TemporaryFolder root;
  for (int i = 0; i < 150; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "P%03d.xcodeproj", i);
    std::filesystem::create_directories(root / name);
  }
  const Paths found = ProjectDiscovery::scan(root.path());
  ASSERT_EQ(found.size(), 100u);
  EXPECT_EQ(found.front(), root / "P000.xcodeproj");
  EXPECT_EQ(found.back(), root / "P099.xcodeproj");
}

TEST(ProjectDiscovery, DedupeDropsProjectsBesideAListedWorkspace) {
  struct Case {
    const char* name;
    Paths input;
    Paths expected;
  };
  const std::vector<Case> cases = {
      {"workspace listed after the project", {"/w/A/A.xcodeproj", "/w/A/A.xcworkspace"}, {"/w/A/A.xcworkspace"}},
      {"a workspace with another name still displaces", {"/w/A/Other.xcworkspace", "/w/A/A.xcodeproj"},
       {"/w/A/Other.xcworkspace"}},
      {"projects elsewhere stay", {"/w/A/A.xcworkspace", "/w/B/B.xcodeproj", "/w/A/Sub/S.xcodeproj"},
       {"/w/A/A.xcworkspace", "/w/B/B.xcodeproj", "/w/A/Sub/S.xcodeproj"}},
      {"trailing separators", {"/w/A/A.xcworkspace/", "/w/A/A.xcodeproj/"}, {"/w/A/A.xcworkspace/"}},
      {"duplicates are not merged", {"/w/B/B.xcodeproj", "/w/B/B.xcodeproj"}, {"/w/B/B.xcodeproj", "/w/B/B.xcodeproj"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ProjectDiscovery::dedupe(c.input), c.expected) << c.name;
}

}  // namespace
}  // namespace corvale
