#include "support/DerivedDataFolders.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

Project projectAt(std::string path) {
  Project project;
  project.path = std::move(path);
  return project;
}

Names names(const std::vector<fs::path>& folders) {
  Names result;
  for (const auto& folder : folders) result.push_back(folder.filename().string());
  std::sort(result.begin(), result.end());  // listing order is the file system's
  return result;
}

// Xcode's hash, 28 lower-case letters.
std::string hash(char letter) { return std::string(28, letter); }

// The info.plist Xcode writes into each build-data folder.
std::string infoPlist(const fs::path& workspace) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>LastAccessedDate</key>\n\t<date>2025-06-01T10:00:00Z</date>\n"
         "\t<key>WorkspacePath</key>\n\t<string>" + workspace.string() + "</string>\n</dict>\n</plist>\n";
}

TEST(DerivedDataFolders, XcodesFolderNamesOfTheProjectAtItsOwnPath) {
  testing::TemporaryFolder home;
  const Paths paths = Paths::forHome(home.path());
  const fs::path work = home.folder("work");
  EXPECT_TRUE(derivedDataFolders(projectAt((work / "Shop.xcodeproj").string()), paths.derivedData()).empty());  // no DerivedData

  const fs::path dd = paths.derivedData();
  // Shop's folder, then names that only look like one of Shop's: another project, no hash, a hash of 29, of 27,
  // with a capital, another case; then the folder of "My App".
  const Names folders = {"Shop-" + hash('a'),
                         "Shop-Admin-" + hash('b'),
                         "Shopping-" + hash('c'),
                         "Shop-abc",
                         "Shop-" + hash('d') + "x",
                         "Shop-" + std::string(27, 'e'),
                         "Shop-" + std::string(27, 'f') + "G",
                         "shop-" + hash('g'),
                         "My_App-" + hash('h'),
                         "My-" + hash('i'),
                         "Other-" + hash('j')};
  for (const auto& name : folders) fs::create_directories(dd / name);
  testing::writeFile(dd / ("Shop-" + hash('k')), "");  // an entry that isn't a folder is judged by its name
  // info.plist naming the project: by another spelling of its path, and through its inner workspace.
  fs::create_directory_symlink(work, home / "linked");
  testing::writeFile(dd / ("Shop-" + hash('l')) / "info.plist", infoPlist(home / "linked/../linked/Shop.xcodeproj"));
  testing::writeFile(dd / ("Shop-" + hash('m')) / "info.plist", infoPlist(work / "Shop.xcodeproj/project.xcworkspace"));
  // A same-named project in another folder, and an info.plist that can't be read.
  testing::writeFile(dd / ("Shop-" + hash('n')) / "info.plist", infoPlist(home / "elsewhere/Shop.xcodeproj"));
  testing::writeFile(dd / ("Shop-" + hash('o')) / "info.plist", "<plist><dict><key>");
  testing::writeFile(dd / ("Shop-Admin-" + hash('p')) / "info.plist", infoPlist(home / "elsewhere/Shop-Admin.xcodeproj"));

  struct Case {
    std::string project;
    Names folders;
  };
  const Names shop = {"Shop-" + hash('a'), "Shop-" + hash('k'), "Shop-" + hash('l'), "Shop-" + hash('m'), "Shop-" + hash('o')};
  const std::vector<Case> cases = {
      {"Shop.xcodeproj", shop},
      {"Shop.xcodeproj/", shop},
      {"Shop.xcworkspace", {"Shop-" + hash('a'), "Shop-" + hash('k'), "Shop-" + hash('o')}},  // a workspace is another path
      {"Shop-Admin.xcodeproj", {"Shop-Admin-" + hash('b')}},
      {"Shopping.xcworkspace", {"Shopping-" + hash('c')}},
      {"My App.xcodeproj", {"My_App-" + hash('h')}},
      {"My \t App.xcodeproj", {"My_App-" + hash('h')}},
      {"My_App.xcodeproj", {"My_App-" + hash('h')}},
      {"Missing.xcodeproj", {}},
  };
  for (const auto& c : cases) {
    const auto folders = derivedDataFolders(projectAt((work / c.project).string()), dd);
    EXPECT_EQ(names(folders), c.folders) << c.project;
    for (const auto& folder : folders) EXPECT_EQ(folder.parent_path(), dd) << c.project;
  }
}

// A Mac's volumes ignore Unicode normalization and, by default, case: a folder Xcode named in the decomposed form
// is the composed name's, and so is a project path recorded decomposed, while one that differs in case alone is
// taken only when it records this very project.
TEST(DerivedDataFolders, NamesCompareInOneNormalizationFormAndByCaseOnlyWhenTheFolderRecordsTheProject) {
  testing::TemporaryFolder home;
  const fs::path work = home.folder("work");
  const fs::path dd = home.folder("DerivedData");
  const std::string composed = "Caf\xC3\xA9", decomposed = "Cafe\xCC\x81";
  const fs::path project = work / (composed + ".xcodeproj");
  fs::create_directories(dd / (decomposed + "-" + hash('a')));
  testing::writeFile(dd / (decomposed + "-" + hash('b')) / "info.plist", infoPlist(project));
  testing::writeFile(dd / (decomposed + "-" + hash('c')) / "info.plist", infoPlist(home / "elsewhere" / project.filename()));
  // The path it records may be decomposed as well (a name as HFS+ stored it).
  testing::writeFile(dd / (decomposed + "-" + hash('i')) / "info.plist", infoPlist(work / (decomposed + ".xcodeproj")));
  fs::create_directories(dd / ("CAF\xC3\x89-" + hash('d')));  // case alone, nothing recorded
  testing::writeFile(dd / ("CAF\xC3\x89-" + hash('e')) / "info.plist", infoPlist(project));
  testing::writeFile(dd / ("CAFE\xCC\x81-" + hash('f')) / "info.plist", infoPlist(project));
  testing::writeFile(dd / ("CAF\xC3\x89-" + hash('g')) / "info.plist", infoPlist(home / "elsewhere" / project.filename()));
  fs::create_directories(dd / ("Cafe-" + hash('h')));

  const Names found = {decomposed + "-" + hash('a'), decomposed + "-" + hash('b'), decomposed + "-" + hash('i'),
                       "CAFE\xCC\x81-" + hash('f'), "CAF\xC3\x89-" + hash('e')};
  EXPECT_EQ(names(derivedDataFolders(projectAt(project.string()), dd)), [&] {
    Names sorted = found;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }());
}

// Xcode's Locations setting: unset means the default folder; an absolute path is taken as it is, a relative one
// from the folder holding the project or workspace.
TEST(DerivedDataFolders, LocationFromXcodesSetting) {
  const Paths paths = Paths::forHome("/Users/me");
  struct Case {
    std::string project;
    std::optional<std::string> setting;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"/Users/me/Code/Shop.xcodeproj", std::nullopt, "/Users/me/Library/Developer/Xcode/DerivedData"},
      {"/Users/me/Code/Shop.xcodeproj", "", "/Users/me/Library/Developer/Xcode/DerivedData"},
      {"/Users/me/Code/Shop.xcodeproj", "/Volumes/Fast/DD", "/Volumes/Fast/DD"},
      {"/Users/me/Code/Shop.xcodeproj", "/Volumes/Fast/DD/", "/Volumes/Fast/DD"},
      {"/Users/me/Code/Shop.xcodeproj", "DerivedData", "/Users/me/Code/DerivedData"},
      {"/Users/me/Code/Shop.xcodeproj/", "./DerivedData", "/Users/me/Code/DerivedData"},
      {"/Users/me/Code/app/Shop.xcworkspace", "../Build Data/", "/Users/me/Code/Build Data"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(derivedDataLocation(projectAt(c.project), paths, c.setting), c.expected) << c.project << " " << c.setting.value_or("(unset)");
}

}  // namespace
}  // namespace corvale
