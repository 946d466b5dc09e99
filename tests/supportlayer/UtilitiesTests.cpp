#include "support/AppInfo.h"
#include "support/FormatByteCount.h"
#include "support/FormatDuration.h"
#include "support/PropertyList.h"
#include "support/StoragePaths.h"
#include "support/Versions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace corvale {
namespace {

TEST(Versions, Components) {
  struct Case {
    std::string text;
    std::vector<std::int64_t> components;
  };
  std::vector<Case> cases = {
      {"1.2.3", {1, 2, 3}},
      {"1.2.3-beta", {1, 2, 3}},
      {"2.0b1", {2, 0}},
      {"", {}},
      {"...", {}},
      {"1..2", {1, 2}},
      {".1.", {1}},
      {"beta.2", {0, 2}},
      {"v1.2", {0, 2}},
      {" 1.2", {0, 2}},
      {"-1.2", {0, 2}},
      {"007.10", {7, 10}},
      {"9223372036854775807.1", {9223372036854775807, 1}},
      {"9223372036854775808.1", {0, 1}},
      {"99999999999999999999999.1", {0, 1}},
      {"\u0661\u0662.3", {12, 3}},         // Arabic-Indic digits are decimal digits
      {"\uFF11\uFF10.1", {10, 1}},         // so are full-width ones
      {"\u2163.2", {0, 2}},                // a Roman numeral is a number but not a decimal digit
      {"2\u00B2.1", {0, 1}},               // a superscript likewise spoils the prefix
      {"1\u00BDx.1", {0, 1}},
      {"3\xff.4", {3, 4}},                  // an ill-formed byte ends the prefix
  };
  for (const auto& c : cases) EXPECT_EQ(versionComponents(c.text), c.components) << c.text;
}

TEST(Versions, Compare) {
  struct Case {
    const char *a, *b;
    int expected;
  };
  std::vector<Case> cases = {
      {"1.10", "1.9", 1},  {"1.9", "1.10", -1}, {"1.0", "1", 0},     {"1", "1.0.0", 0},    {"2.0b1", "2.0", 0},
      {"1.2.3-beta", "1.2.3", 0}, {"", "0", 0}, {"", "0.0.1", -1},   {"1..2", "1.2", 0},   {"a.1", "0.1", 0},
      {"1.0.1", "1.0", 1}, {"2", "10", -1},     {"1.4", "1.4.0.1", -1},
      {"9223372036854775807", "9223372036854775806", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(FormatDuration, Texts) {
  struct Case {
    double seconds;
    const char* text;
  };
  std::vector<Case> cases = {
      {0, "0.0s"},
      {-0.0, "0.0s"},
      {0.05, "0.1s"},
      {12.34, "12.3s"},
      {59.94, "59.9s"},
      {59.96, "60.0s"},  // rounds up but stays in the seconds form
      {60, "1m 0s"},
      {125.9, "2m 5s"},
      {3599.99, "59m 59s"},
      {7260, "121m 0s"},
      {1e12, "16666666666m 40s"},
      {-1, "\u2014"},
      {-0.001, "\u2014"},
      {std::numeric_limits<double>::infinity(), "\u2014"},
      {-std::numeric_limits<double>::infinity(), "\u2014"},
      {std::nan(""), "\u2014"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
}

TEST(FormatDuration, HugeValuesStayInTheMinutesForm) {
  std::string text = formatDuration(1e300);
  EXPECT_NE(text.find("m "), std::string::npos);
  EXPECT_TRUE(text.ends_with("s"));
  EXPECT_EQ(formatDuration(std::numeric_limits<double>::max()).substr(0, 5), "29961");
}

TEST(FormatMemoryByteCount, Texts) {
  struct Case {
    std::int64_t bytes;
    std::string text;
  };
  constexpr std::int64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
  std::vector<Case> cases = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {512, "512 bytes"},
      {1023, "1,023 bytes"},
      {KiB, "1 KB"},
      {512 * KiB, "512 KB"},
      {512 * KiB + 300, "512 KB"},
      {MiB - 1, "1,024 KB"},  // the unit follows the exact amount
      {MiB, "1 MB"},
      {MiB + MiB / 2, "1.5 MB"},
      {300 * MiB + 20 * KiB, "300 MB"},
      {GiB + GiB / 5, "1.2 GB"},
      {1'234'567'890, "1.15 GB"},
      {2 * GiB, "2 GB"},
      {GiB * 1536, "1.5 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatMemoryByteCount(c.bytes), c.text) << c.bytes;
}

TEST(AppInfo, SupportMailURL) {
  EXPECT_EQ(AppInfo::supportMailURL("help@corvale.example.com", "1.4", "27"),
            "mailto:help@corvale.example.com?subject=Corvale%201.4%20%2827%29");
  // Texts from the build can't add query items or a fragment.
  EXPECT_EQ(AppInfo::supportMailURL("a+b@x.example", "1.0&cc=x@y", "#1"),
            "mailto:a+b@x.example?subject=Corvale%201.0%26cc%3Dx%40y%20%28%231%29");
  EXPECT_EQ(AppInfo::supportMailURL("", "1.4", "27"), AppInfo::websiteURL());
  EXPECT_EQ(AppInfo::supportMailURL().rfind("mailto:", 0), 0u);
}

TEST(AppInfo, BuildValues) {
  EXPECT_FALSE(AppInfo::version().empty());
  EXPECT_FALSE(AppInfo::build().empty());
  EXPECT_EQ(AppInfo::websiteURL().rfind("https://", 0), 0u);
  EXPECT_TRUE(AppInfo::websiteURL().ends_with("/apps/corvale/"));
  EXPECT_TRUE(AppInfo::updateManifestURL().ends_with("/corvale/appcast.json"));
  // Same host for both.
  EXPECT_EQ(AppInfo::websiteURL().substr(0, AppInfo::websiteURL().size() - std::string("/apps/corvale/").size()),
            AppInfo::updateManifestURL().substr(
                0, AppInfo::updateManifestURL().size() - std::string("/corvale/appcast.json").size()));
}

// A Mac reads the version and build from the bundle's Info.plist; the build's own values must be the same.
TEST(AppInfo, BundleInfoPlist) {
  auto info = PropertyList::readDictionary(CORVALE_INFO_PLIST);
  ASSERT_TRUE(info) << CORVALE_INFO_PLIST;
  const std::vector<std::pair<std::string, PlistValue>> expected = {
      {"CFBundleName", "Corvale"},
      {"CFBundleDisplayName", "Corvale"},
      {"CFBundleExecutable", "Corvale"},
      {"CFBundlePackageType", "APPL"},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundleShortVersionString", AppInfo::version()},
      {"CFBundleVersion", AppInfo::build()},
      {"LSMinimumSystemVersion", "14.0"},
      {"NSHighResolutionCapable", true},
      {"NSPrincipalClass", "NSApplication"},
  };
  for (const auto& [key, value] : expected) {
    auto it = info->find(key);
    ASSERT_NE(it, info->end()) << key;
    EXPECT_EQ(it->second, value) << key;
  }
  auto identifier = info->find("CFBundleIdentifier");
  ASSERT_NE(identifier, info->end());
  ASSERT_TRUE(identifier->second.string());
  EXPECT_FALSE(identifier->second.string()->empty());
}

TEST(StoragePaths, FilesInTheApplicationSupportFolder) {
  StoragePaths storage{Paths::forHome("/tmp/home-for-test")};
  EXPECT_EQ(storage.projectsFile(), "/tmp/home-for-test/Library/Application Support/Corvale/projects.json");
  EXPECT_EQ(storage.simulatorsFile(), "/tmp/home-for-test/Library/Application Support/Corvale/simulators.json");
  EXPECT_EQ(storage.file("other.json").parent_path(), storage.folder());
  EXPECT_FALSE(std::filesystem::exists("/tmp/home-for-test"));
}

}  // namespace
}  // namespace corvale
