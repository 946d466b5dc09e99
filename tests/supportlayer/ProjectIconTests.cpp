#include "support/ProjectIcon.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::TemporaryFolder;

std::string contents(const char* fixtureName) {
  return testing::readAll(std::filesystem::path(CORVALE_TEST_FIXTURES) / "project-files" / fixtureName);
}

// An asset catalog laid out as Xcode writes it; image contents are only sized bytes, which is all the search reads.
void writeMultiSizeSet(const TemporaryFolder& root, const std::filesystem::path& set) {
  root.write(set / "Contents.json", contents("AppIcon.multi-size.Contents.json"));
  root.write(set / "Icon-20@2x.png", std::string(400, 'x'));
  root.write(set / "Icon-1024.PNG", std::string(9000, 'x'));  // upper-case extensions count
  root.write(set / "Icon-60@3x.jpeg", std::string(5000, 'x'));
  root.write(set / "notes.txt", std::string(20000, 'x'));
}

TEST(ProjectIcon, PrefersTheAppIconSetWhereverTheWalkMeetsIt) {
  TemporaryFolder root;
  root.folder("Shop/Shop.xcodeproj");
  root.write("Shop/Shop/Assets.xcassets/Alpha.appiconset/a.png", std::string(100, 'x'));
  writeMultiSizeSet(root, "Shop/Shop/Assets.xcassets/AppIcon.appiconset");

  EXPECT_EQ(ProjectIcon::findIconSet(root / "Shop"), root / "Shop/Shop/Assets.xcassets/AppIcon.appiconset");
  EXPECT_EQ(ProjectIcon::find(root / "Shop/Shop.xcodeproj"),
            root / "Shop/Shop/Assets.xcassets/AppIcon.appiconset/Icon-1024.PNG");
}

TEST(ProjectIcon, FallsBackToTheFirstSetThatHoldsAnImage) {
  TemporaryFolder root;
  // The new single-size set names no file and holds no image: passed over.
  root.write("App/Assets.xcassets/AppIcon.appiconset/Contents.json", contents("AppIcon.single-size.Contents.json"));
  root.write("App/Assets.xcassets/Beta.appiconset/empty.png", "");
  root.write("App/Assets.xcassets/Brand.solidimagestack/Front.imagestacklayer/Content.imageset/f.png",
             std::string(300, 'x'));
  root.write("App/Assets.xcassets/Zeta.appiconset/z.png", std::string(900, 'x'));
  EXPECT_EQ(ProjectIcon::findIconSet(root.path()), root / "App/Assets.xcassets/Brand.solidimagestack");
}

TEST(ProjectIcon, LooksOnlyWhereAnAppsOwnIconLives) {
  TemporaryFolder root;
  root.write("Pods/Lib/Assets.xcassets/AppIcon.appiconset/a.png", "x");
  root.write(".hidden/AppIcon.appiconset/a.png", "x");
  root.write("Demo.app/AppIcon.appiconset/a.png", "x");
  root.write("1/2/3/4/5/6/7/8/AppIcon.appiconset/deep.png", "x");  // level 9
  EXPECT_EQ(ProjectIcon::findIconSet(root.path()), std::nullopt);
  root.write("1/2/3/4/5/6/7/AppIcon.appiconset/found.png", "x");  // level 8
  EXPECT_EQ(ProjectIcon::findIconSet(root.path()), root / "1/2/3/4/5/6/7/AppIcon.appiconset");
  EXPECT_EQ(ProjectIcon::findIconSet(root / "missing"), std::nullopt);
  EXPECT_EQ(ProjectIcon::find(root / "missing/App.xcodeproj"), std::nullopt);
}

TEST(ProjectIcon, LargestImageIsTheFirstWithTheMostBytes) {
  TemporaryFolder root;
  root.write("Set.appiconset/a.png", std::string(50, 'x'));
  root.write("Set.appiconset/b.jpg", std::string(50, 'x'));
  root.write("Set.appiconset/c.gif", std::string(500, 'x'));
  EXPECT_EQ(ProjectIcon::largestImage(root / "Set.appiconset"), root / "Set.appiconset/a.png");
  root.write("Empty.appiconset/a.png", "");
  EXPECT_EQ(ProjectIcon::largestImage(root / "Empty.appiconset"), std::nullopt);
}

}  // namespace
}  // namespace corvale
