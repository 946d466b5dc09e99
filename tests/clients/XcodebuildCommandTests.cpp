#include "clients/XcodebuildCommand.h"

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

TEST(XcodebuildCommand, Build) {
  const Project base = project("/w/Shop.xcodeproj");
  struct Case {
    const char* name;
    BuildRequest request;
    Arguments expected;
  };
  const std::vector<Case> cases = {
      {"a project bundle builds its inner workspace; no destination is the generic simulator", {base, false},
       {"xcodebuild", "build", "-workspace", "/w/Shop.xcodeproj/project.xcworkspace", "-scheme", "Shop", "-destination",
        "generic/platform=iOS Simulator", "-quiet", "-skipMacroValidation"}},
      {"clean first", {base, true},
       {"xcodebuild", "clean", "build", "-workspace", "/w/Shop.xcodeproj/project.xcworkspace", "-scheme", "Shop",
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
       {"xcodebuild", "build", "-workspace", "/w/Shop.xcodeproj/project.xcworkspace", "-scheme", "Shop",
        "-configuration", "Debug", "-destination", "id=8A1B-UDID", "-quiet", "-skipMacroValidation"}},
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

TEST(XcodebuildCommand, ListingArchiveAndSettings) {
  EXPECT_EQ(XcodebuildCommand::listing(project("/w/Shop.xcodeproj")),
            (Arguments{"xcodebuild", "-list", "-json", "-project", "/w/Shop.xcodeproj"}));
  EXPECT_EQ(XcodebuildCommand::listing(project("/w/Shop.xcworkspace")),
            (Arguments{"xcodebuild", "-list", "-json", "-workspace", "/w/Shop.xcworkspace"}));
  // The suffix test is case-sensitive.
  EXPECT_EQ(XcodebuildCommand::containerOption(project("/w/Shop.XCWorkspace")),
            (Arguments{"-project", "/w/Shop.XCWorkspace"}));

  auto p = with(project("/w/Shop.xcodeproj"), [](Project& p) {
    p.destinationUDID = "UDID";
    p.cachedConfigurations = Arguments{};
  });
  EXPECT_EQ(XcodebuildCommand::archive(p, "/A/Shop 2024.xcarchive"),
            (Arguments{"xcodebuild", "archive", "-workspace", "/w/Shop.xcodeproj/project.xcworkspace", "-archivePath",
                       "/A/Shop 2024.xcarchive", "-allowProvisioningUpdates", "-skipMacroValidation", "-quiet",
                       "-scheme", "Shop"}));
  EXPECT_EQ(XcodebuildCommand::archive(with(p, [](Project& p) { p.scheme.reset(); }), "/A/x.xcarchive").back(),
            "-quiet");
  EXPECT_EQ(XcodebuildCommand::showBuildSettings(p),
            (Arguments{"xcodebuild", "-showBuildSettings", "-json", "-project", "/w/Shop.xcodeproj", "-scheme", "Shop",
                       "-configuration", "Debug", "-destination", "id=UDID"}));
  EXPECT_EQ(XcodebuildCommand::showBuildSettings(with(p, [](Project& p) {
              p.destinationUDID.reset();
              p.cachedConfigurations.reset();
            })),
            (Arguments{"xcodebuild", "-showBuildSettings", "-json", "-project", "/w/Shop.xcodeproj", "-scheme", "Shop"}));
}

}  // namespace
}  // namespace corvale
