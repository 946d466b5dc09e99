#include "support/DerivedDataFolders.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvale {
namespace {

Project projectAt(std::string path) {
  Project project;
  project.path = std::move(path);
  return project;
}

std::vector<std::string> names(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::string> result;
  for (const auto& folder : folders) result.push_back(folder.filename().string());
  std::sort(result.begin(), result.end());  // listing order is the file system's
  return result;
}

TEST(DerivedDataFolders, PlainPrefixOfTheBundleName) {
  testing::TemporaryFolder home;
  const Paths paths = Paths::forHome(home.path());
  EXPECT_TRUE(derivedDataFolders(projectAt("/w/Shop.xcodeproj"), paths).empty());  // no DerivedData at all

  for (const char* name : {"Shop-abc", "Shop-def", "Other-xyz", "Shop-Admin-ghi", "shop-lower", "Shopping-jkl"})
    std::filesystem::create_directories(paths.derivedData() / name);
  testing::writeFile(paths.derivedData() / "Shop-file", "");  // entries that aren't folders count too

  const std::vector<std::string> shop = {"Shop-Admin-ghi", "Shop-abc", "Shop-def", "Shop-file"};
  EXPECT_EQ(names(derivedDataFolders(projectAt("/w/Shop.xcodeproj"), paths)), shop);
  EXPECT_EQ(names(derivedDataFolders(projectAt("/w/Shop.xcworkspace/"), paths)), shop);
  EXPECT_EQ(names(derivedDataFolders(projectAt("/w/Shop-Admin.xcodeproj"), paths)), std::vector<std::string>{"Shop-Admin-ghi"});
  for (const auto& folder : derivedDataFolders(projectAt("/w/Shop.xcodeproj"), paths))
    EXPECT_EQ(folder.parent_path(), paths.derivedData());
}

}  // namespace
}  // namespace corvale
