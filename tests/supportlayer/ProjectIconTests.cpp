#include "support/ProjectIcon.h"
#include "support/FixtureFile.h"
#include "support/FixtureFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::TemporaryFolder;

std::string contents(const char* fixtureName) { return testing::fixtureFile(std::string("project-files/") + fixtureName); }

// An asset catalog laid out as Xcode writes it; image contents are only sized bytes, which is all the search reads.
void writeMultiSizeSet(const std::filesystem::path& set) {
  testing::writeFile(set / "Contents.json", contents("AppIcon.multi-size.Contents.json"));
  testing::writeFile(set / "Icon-20@2x.png", std::string(400, 'x'));
  testing::writeFile(set / "Icon-1024.PNG", std::string(9000, 'x'));  // upper-case extensions count
  testing::writeFile(set / "Icon-60@3x.jpeg", std::string(5000, 'x'));
  testing::writeFile(set / "notes.txt", std::string(20000, 'x'));
}

TEST(ProjectIcon, PrefersTheAppIconSetWhereverTheWalkMeetsIt) {
  TemporaryFolder root;
  std::filesystem::create_directories(root / "Shop/Shop.xcodeproj");
  testing::writeFile(root / "Shop/Shop/Assets.xcassets/Alpha.appiconset/a.png", std::string(100, 'x'));
  writeMultiSizeSet(root / "Shop/Shop/Assets.xcassets/AppIcon.appiconset");

  EXPECT_EQ(ProjectIcon::findIconSet(root / "Shop"), root / "Shop/Shop/Assets.xcassets/AppIcon.appiconset");
  EXPECT_EQ(ProjectIcon::find(root / "Shop/Shop.xcodeproj"),
            root / "Shop/Shop/Assets.xcassets/AppIcon.appiconset/Icon-1024.PNG");
}

TEST(ProjectIcon, FallsBackToTheFirstSetThatHoldsAnImage) {
  TemporaryFolder root;
  // The new single-size set names no file and holds no image: passed over.
  testing::writeFile(root / "App/Assets.xcassets/AppIcon.appiconset/Contents.json",
                  contents("AppIcon.single-size.Contents.json"));
  testing::writeFile(root / "App/Assets.xcassets/Beta.appiconset/empty.png", "");
  testing::writeFile(root / "App/Assets.xcassets/Brand.solidimagestack/Front.imagestacklayer/Content.imageset/f.png",
                  std::string(300, 'x'));
  testing::writeFile(root / "App/Assets.xcassets/Zeta.appiconset/z.png", std::string(900, 'x'));
  EXPECT_EQ(ProjectIcon::findIconSet(root.path()), root / "App/Assets.xcassets/Brand.solidimagestack");
}

TEST(ProjectIcon, LooksOnlyWhereAnAppsOwnIconLives) {
  TemporaryFolder root;
  testing::writeFile(root / "Pods/Lib/Assets.xcassets/AppIcon.appiconset/a.png", "x");
  testing::writeFile(root / ".hidden/AppIcon.appiconset/a.png", "x");
  testing::writeFile(root / "Demo.app/AppIcon.appiconset/a.png", "x");
  testing::writeFile(root / "1/2/3/4/5/6/7/8/AppIcon.appiconset/deep.png", "x");  // level 9
  EXPECT_EQ(ProjectIcon::findIconSet(root.path()), std::nullopt);
  testing::writeFile(root / "1/2/3/4/5/6/7/AppIcon.appiconset/found.png", "x");  // level 8
  EXPECT_EQ(ProjectIcon::findIconSet(root.path()), root / "1/2/3/4/5/6/7/AppIcon.appiconset");
  EXPECT_EQ(ProjectIcon::findIconSet(root / "missing"), std::nullopt);
  EXPECT_EQ(ProjectIcon::find(root / "missing/App.xcodeproj"), std::nullopt);
}

TEST(ProjectIcon, LargestImageIsTheFirstWithTheMostBytes) {
  TemporaryFolder root;
  testing::writeFile(root / "Set.appiconset/a.png", std::string(50, 'x'));
  testing::writeFile(root / "Set.appiconset/b.jpg", std::string(50, 'x'));
  testing::writeFile(root / "Set.appiconset/c.gif", std::string(500, 'x'));
  EXPECT_EQ(ProjectIcon::largestImage(root / "Set.appiconset"), root / "Set.appiconset/a.png");
  testing::writeFile(root / "Empty.appiconset/a.png", "");
  EXPECT_EQ(ProjectIcon::largestImage(root / "Empty.appiconset"), std::nullopt);
}

}  // namespace
}  // namespace corvale
