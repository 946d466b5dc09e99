#include "clients/XcodebuildCommand.h"
#include "support/FixtureFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using Arguments = std::vector<std::string>;

Project project(std::string path) {
  Project p;
  p.id = UUID::random();
  p.name = "Shop";
  p.path = std::move(path);
  p.scheme = "Shop";
  p.configuration = "Debug";
  return p;
}

template <class F>
Project with(Project p, F change) {
  change(p);
  return p;
}

// A project bundle Xcode has opened holds a workspace of its own; a fresh clone often holds none.
class XcodebuildCommandOnDisk : public ::testing::Test {
 protected:
  testing::TemporaryFolder m_folder;
  const std::string m_opened = m_folder.write("Shop.xcodeproj/project.xcworkspace/contents.xcworkspacedata", "<Workspace/>")
                                   .parent_path()
                                   .parent_path()
                                   .string();
  const std::string m_fresh = m_folder.folder("Fresh/Shop.xcodeproj").string();
};

TEST_F(XcodebuildCommandOnDisk, BuildAndArchiveNameTheInnerWorkspaceOnlyWhereItExists) {
  // Pins alone, as some repositories keep them, make no workspace.
  const std::string pinsOnly = m_folder.write("Pins/Shop.xcodeproj/project.xcworkspace/xcshareddata/swiftpm/Package.resolved", "{}")
                                   .parent_path()
                                   .parent_path()
                                   .parent_path()
                                   .parent_path()
                                   .string();
  struct Case {
    const char* name;
    std::string path;
    Arguments expected;
  };
  const std::vector<Case> cases = {
      {"a bundle Xcode opened", m_opened, {"-workspace", m_opened + "/project.xcworkspace"}},
      {"a fresh clone", m_fresh, {"-project", m_fresh}},
      {"shared pins without the workspace", pinsOnly, {"-project", pinsOnly}},
      {"a workspace as it is, even one not there", "/w/Shop.xcworkspace", {"-workspace", "/w/Shop.xcworkspace"}},
  };
  for (const auto& c : cases) {
    const Project p = project(c.path);
    EXPECT_EQ(XcodebuildCommand::buildContainerOption(p), c.expected) << c.name;
    const auto build = XcodebuildCommand::build({p, false});
    EXPECT_EQ(Arguments(build.begin() + 2, build.begin() + 4), c.expected) << c.name;
    const auto archive = XcodebuildCommand::archive(p, "/A/x.xcarchive", std::nullopt);
    EXPECT_EQ(Arguments(archive.begin() + 2, archive.begin() + 4), c.expected) << c.name;
  }
}

TEST_F(XcodebuildCommandOnDisk, Build) {
  const Project base = project(m_opened);
  const Project fresh = project(m_fresh);
  struct Case {
    const char* name;
    BuildRequest request;
    Arguments expected;
  };
  const std::vector<Case> cases = {
      {"a project bundle builds its inner workspace; no destination is the generic simulator", {base, false},
       {"xcodebuild", "build", "-workspace", m_opened + "/project.xcworkspace", "-scheme", "Shop", "-destination",
        "generic/platform=iOS Simulator", "-quiet", "-skipMacroValidation"}},
      {"clean first", {base, true},
       {"xcodebuild", "clean", "build", "-workspace", m_opened + "/project.xcworkspace", "-scheme", "Shop",
        "-destination", "generic/platform=iOS Simulator", "-quiet", "-skipMacroValidation"}},
      {"a workspace as is, the Mac, no scheme",
       {with(project("/w/Shop.xcworkspace"), [](Project& p) {
          p.scheme.reset();
          p.destinationUDID = Project::macDestinationID;
        }),
        false},
       {"xcodebuild", "build", "-workspace", "/w/Shop.xcworkspace", "-destination", "platform=macOS", "-quiet",
        "-skipMacroValidation"}},
      {"a simulator, configuration listed",
       {with(base, [](Project& p) {
          p.destinationUDID = "8A1B-UDID";
          p.cachedConfigurations = Arguments{"Debug", "Release"};
        }),
        false},
       {"xcodebuild", "build", "-workspace", m_opened + "/project.xcworkspace", "-scheme", "Shop",
        "-configuration", "Debug", "-destination", "id=8A1B-UDID", "-quiet", "-skipMacroValidation"}},
      {"a bundle without its workspace builds the project", {fresh, true},
       {"xcodebuild", "clean", "build", "-project", m_fresh, "-scheme", "Shop", "-destination",
        "generic/platform=iOS Simulator", "-quiet", "-skipMacroValidation"}},
  };
  for (const auto& c : cases) EXPECT_EQ(XcodebuildCommand::build(c.request), c.expected) << c.name;
}

TEST(XcodebuildCommand, ConfigurationRule) {
  struct Case {
    const char* name;
    std::optional<Arguments> cached;
    Arguments expected;
  };
  const std::vector<Case> cases = {
      {"never listed", std::nullopt, {}},
      {"listed empty", Arguments{}, {"-configuration", "Beta"}},
      {"listed with it", Arguments{"Debug", "Beta"}, {"-configuration", "Beta"}},
      {"listed without it", Arguments{"Debug", "Release"}, {}},
      {"exact text only", Arguments{"beta"}, {}},
  };
  for (const auto& c : cases) {
    auto p = with(project("/w/Shop.xcodeproj"), [&](Project& p) {
      p.configuration = "Beta";
      p.cachedConfigurations = c.cached;
    });
    EXPECT_EQ(XcodebuildCommand::configurationOption(p), c.expected) << c.name;
  }
}

TEST_F(XcodebuildCommandOnDisk, ListingArchiveAndSettings) {
  EXPECT_EQ(XcodebuildCommand::listing(project("/w/Shop.xcodeproj")),
            (Arguments{"xcodebuild", "-list", "-json", "-project", "/w/Shop.xcodeproj"}));
  EXPECT_EQ(XcodebuildCommand::listing(project("/w/Shop.xcworkspace")),
            (Arguments{"xcodebuild", "-list", "-json", "-workspace", "/w/Shop.xcworkspace"}));
  // The suffix test is case-sensitive.
  EXPECT_EQ(XcodebuildCommand::containerOption(project("/w/Shop.XCWorkspace")),
            (Arguments{"-project", "/w/Shop.XCWorkspace"}));

  auto p = with(project(m_opened), [](Project& p) {
    p.destinationUDID = "UDID";
    p.cachedConfigurations = Arguments{};
  });
  EXPECT_EQ(XcodebuildCommand::archive(p, "/A/Shop 2024.xcarchive", "generic/platform=tvOS"),
            (Arguments{"xcodebuild", "archive", "-workspace", m_opened + "/project.xcworkspace", "-archivePath",
                       "/A/Shop 2024.xcarchive", "-allowProvisioningUpdates", "-skipMacroValidation", "-quiet",
                       "-destination", "generic/platform=tvOS", "-scheme", "Shop"}));
  const Project noScheme = with(p, [](Project& p) { p.scheme.reset(); });
  EXPECT_EQ(XcodebuildCommand::archive(noScheme, "/A/x.xcarchive", std::nullopt).back(), "generic/platform=iOS");
  EXPECT_EQ(XcodebuildCommand::showBuildSettings(p),
            (Arguments{"xcodebuild", "-showBuildSettings", "-json", "-project", m_opened, "-scheme", "Shop",
                       "-configuration", "Debug", "-destination", "id=UDID"}));
  EXPECT_EQ(XcodebuildCommand::showBuildSettings(with(p, [](Project& p) {
              p.destinationUDID.reset();
              p.cachedConfigurations.reset();
            })),
            (Arguments{"xcodebuild", "-showBuildSettings", "-json", "-project", m_opened, "-scheme", "Shop"}));
}

// An archive is for the App Store: a generic device of the platform the app is built for, never whatever
// xcodebuild lists first (on an Apple silicon Mac that can be the Mac).
TEST(XcodebuildCommand, GenericDestinationOfTheBuiltPlatform) {
  struct Case {
    std::string platformName;
    std::optional<std::string> isMacCatalyst;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"iphoneos", std::nullopt, "generic/platform=iOS"},
      // An iPhone or iPad app run on the Mac ("Designed for iPad") is built for iOS.
      {"iphoneos", "NO", "generic/platform=iOS"},
      {"iphonesimulator", "NO", "generic/platform=iOS"},
      {"appletvos", std::nullopt, "generic/platform=tvOS"},
      {"appletvsimulator", std::nullopt, "generic/platform=tvOS"},
      {"xros", std::nullopt, "generic/platform=visionOS"},
      {"xrsimulator", std::nullopt, "generic/platform=visionOS"},
      {"watchos", std::nullopt, "generic/platform=watchOS"},
      {"watchsimulator", std::nullopt, "generic/platform=watchOS"},
      {"macosx", std::nullopt, "generic/platform=macOS"},
      {"macosx", "NO", "generic/platform=macOS"},
      {"macosx", "YES", "generic/platform=macOS,variant=Mac Catalyst"},
      {"driverkit", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    BuildSettingsParser::Settings settings{{"PLATFORM_NAME", c.platformName}};
    if (c.isMacCatalyst) settings["IS_MACCATALYST"] = *c.isMacCatalyst;
    EXPECT_EQ(XcodebuildCommand::genericDestination(settings), c.expected)
        << c.platformName << " " << c.isMacCatalyst.value_or("-");
  }
  EXPECT_EQ(XcodebuildCommand::genericDestination({{"IS_MACCATALYST", "YES"}}), std::nullopt);
  // Real settings of an app built for the simulator.
  const auto ice = BuildSettingsParser::productSettings(
      testing::fixtureFile("show-build-settings/sweetpad.ice-cubes.IceCubesApp.Debug.iOS-Simulator.json"));
  ASSERT_TRUE(ice);
  EXPECT_EQ(XcodebuildCommand::genericDestination(*ice), "generic/platform=iOS");
}

// Read without a destination, the settings are xcodebuild's pick, the Mac for an app that also runs there: an app
// that runs on iOS is archived for iOS unless the Mac is the project's destination.
TEST(XcodebuildCommand, ArchiveDestinationOfSettingsReadWithoutADestination) {
  struct Case {
    const char* name;
    std::string platformName;
    std::string isMacCatalyst;
    std::optional<std::string> supportedPlatforms;
    std::optional<std::string> destination;
    bool readWithoutDestination;
    std::optional<std::string> expected;
  };
  const std::string phone = "00008110-001A2B3C4D5E801E";
  const std::string mac = Project::macDestinationID;
  const std::string multiplatform = "iphoneos iphonesimulator macosx";
  const std::vector<Case> cases = {
      {"multiplatform, none saved", "macosx", "NO", multiplatform, std::nullopt, true, "generic/platform=iOS"},
      {"multiplatform, phone gone", "macosx", "NO", multiplatform, phone, true, "generic/platform=iOS"},
      {"multiplatform, the Mac", "macosx", "NO", multiplatform, mac, true, "generic/platform=macOS"},
      {"iOS and tvOS, read for the Apple TV", "appletvos", "NO", "iphoneos iphonesimulator appletvos appletvsimulator",
       "00008110-0AB1", false, "generic/platform=tvOS"},
      {"visionOS too, answered for it", "xros", "NO", "iphoneos iphonesimulator xros xrsimulator", phone, true,
       "generic/platform=iOS"},
      {"Catalyst, phone gone", "macosx", "YES", "iphoneos iphonesimulator", phone, true, "generic/platform=iOS"},
      {"Catalyst, the Mac", "macosx", "YES", "iphoneos iphonesimulator", mac, true,
       "generic/platform=macOS,variant=Mac Catalyst"},
      {"Mac only", "macosx", "NO", "macosx", phone, true, "generic/platform=macOS"},
      {"tvOS only", "appletvos", "NO", "appletvos appletvsimulator", phone, true, "generic/platform=tvOS"},
      {"visionOS only", "xros", "NO", "xros xrsimulator", std::nullopt, true, "generic/platform=visionOS"},
      {"platforms unknown", "macosx", "NO", std::nullopt, phone, true, "generic/platform=macOS"},
  };
  for (const auto& c : cases) {
    BuildSettingsParser::Settings settings{{"PLATFORM_NAME", c.platformName}, {"IS_MACCATALYST", c.isMacCatalyst}};
    if (c.supportedPlatforms) settings["SUPPORTED_PLATFORMS"] = *c.supportedPlatforms;
    const auto p = with(project("/w/Shop.xcodeproj"), [&](Project& p) { p.destinationUDID = c.destination; });
    EXPECT_EQ(XcodebuildCommand::archiveDestination(settings, p, c.readWithoutDestination), c.expected) << c.name;
  }
}

// Settings that could not be read leave the choice to the destination.
TEST(XcodebuildCommand, ArchiveDestinationWithoutSettings) {
  struct Case {
    const char* name;
    std::optional<std::string> destination;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no destination", std::nullopt, "generic/platform=iOS"},
      {"a simulator", "8A1B-UDID", "generic/platform=iOS"},
      {"a device", "00008110-001A2B3C4D5E801E", "generic/platform=iOS"},
      {"the Mac", std::string(Project::macDestinationID), "generic/platform=macOS"},
  };
  for (const auto& c : cases) {
    auto p = with(project("/w/Shop.xcworkspace"), [&](Project& p) { p.destinationUDID = c.destination; });
    const auto arguments = XcodebuildCommand::archive(p, "/A/x.xcarchive", std::nullopt);
    const auto at = std::find(arguments.begin(), arguments.end(), "-destination");
    ASSERT_NE(at, arguments.end()) << c.name;
    EXPECT_EQ(*(at + 1), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace corvale
