#include "clients/XcodeClient.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using Capture = Result<Shell::CommandResult, Shell::LaunchError>;

Capture ran(std::int32_t exitCode, std::string output) { return Shell::CommandResult{exitCode, std::move(output)}; }
Capture notStarted() { return Failure{Shell::LaunchError{"No such file or directory"}}; }

TEST(XcodeClientToolchain, VersionAndDiagnostic) {
  const std::string noXcodebuild = "xcrun could not run xcodebuild at all.";
  struct Case {
    const char* name;
    Capture version;
    std::optional<std::string> xcodeVersion;
    std::optional<std::string> diagnostic;
  };
  const std::vector<Case> cases = {
      {"real output", ran(0, testing::fixtureFile("version-output/sweetpad.xcodebuild-version.xcode-16.4.0.txt")),
       "Xcode 16.4", std::nullopt},
      {"first line with trailing spaces", ran(0, "\n  Xcode 15.4  \t\nBuild version 15F31d\n"), "Xcode 15.4", std::nullopt},
      {"warnings printed first are passed over",
       ran(0, testing::fixtureFile("version-output/go-xcode.xcodebuild-version.xcode13.2.1-objc-warnings-first.txt")),
       "Xcode 13.2.1", std::nullopt},
      {"without a line naming Xcode the first line stands", ran(0, "objc[1]: warning\n16.4 (16F6)\n"), "objc[1]: warning",
       std::nullopt},
      {"success without output", ran(0, " \n\n"), std::nullopt, noXcodebuild},
      {"the tool can't start", notStarted(), std::nullopt, noXcodebuild},
      {"a failure of five lines gives the first three",
       ran(1, "xcode-select: error: one\n\ntwo\nthree\nfour\nfive\n"), std::nullopt,
       "xcode-select: error: one two three"},
      {"real command-line-tools-only failure",
       ran(1, testing::fixtureFile("version-output/issue.xcodebuild-version.CLT-only-error.txt")), std::nullopt,
       "xcode-select: error: tool 'xcodebuild' requires Xcode, but active developer directory "
       "'/Library/Developer/CommandLineTools' is a command line tools instance"},
      {"a silent failure", ran(72, "\n"), std::nullopt, noXcodebuild},
  };
  for (const auto& c : cases) {
    auto toolchain = toolchainFrom("/Applications/Xcode.app/Contents/Developer", c.version, notStarted());
    EXPECT_EQ(toolchain.xcodeVersion, c.xcodeVersion) << c.name;
    EXPECT_EQ(toolchain.diagnostic, c.diagnostic) << c.name;
    EXPECT_EQ(toolchain.developerDirectory, "/Applications/Xcode.app/Contents/Developer") << c.name;
  }
}

TEST(XcodeClientToolchain, RuntimeCount) {
  const auto version = ran(0, "Xcode 16.4\n");
  const auto runtimes = testing::fixtureFile("simctl/fastlane.DeviceManagerSimctlJsonRuntimesXcode11.json");
  EXPECT_EQ(toolchainFrom(std::nullopt, version, ran(0, runtimes)).simulatorRuntimeCount, 2);
  EXPECT_EQ(toolchainFrom(std::nullopt, version, ran(0, "not json")).simulatorRuntimeCount, 0);
  EXPECT_EQ(toolchainFrom(std::nullopt, version, ran(1, runtimes)).simulatorRuntimeCount, std::nullopt);
  EXPECT_EQ(toolchainFrom(std::nullopt, version, notStarted()).simulatorRuntimeCount, std::nullopt);
  EXPECT_EQ(toolchainFrom(std::nullopt, version, notStarted()).developerDirectory, std::nullopt);
}

TEST(XcodeClient, FilePathsForXedAreAbsolute) {
  Project project;
  project.path = "/Users/me/Shop/Shop.xcodeproj";
  struct Case {
    const char* name;
    std::string projectPath;
    std::string filePath;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"absolute unchanged", project.path, "/Users/me/Shop/Sources/A.swift", "/Users/me/Shop/Sources/A.swift"},
      {"relative from the bundle's folder", project.path, "Sources/A.swift", "/Users/me/Shop/Sources/A.swift"},
      {"a path that looks like an option", project.path, "-n", "/Users/me/Shop/-n"},
      {"a workspace with a trailing slash", "/w/Shop.xcworkspace/", "A.swift", "/w/A.swift"},
      {"a bundle at the root", "/Shop.xcodeproj", "A.swift", "/A.swift"},
  };
  for (const auto& c : cases) {
    project.path = c.projectPath;
    EXPECT_EQ(absoluteFilePath(project, c.filePath), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace corvale
