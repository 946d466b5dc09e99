/*
 * Runs XcodeClient::live over FakeXcode's tool paths against sample projects copied by the fake,
 * checking the results and which tools get called. An .xcodeproj with literal versions is read and
 * rewritten without any tool. A workspace asks xcodebuild -showBuildSettings and then PlistBuddy
 * for the marketing version in the Info.plist. Calls are compared by their arguments only.
 * Failures injected with fail and answer show how tool errors and unusable settings come back.
 */
#include "clients/XcodeClient.h"
#include "support/FakeXcode.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::vector<std::string>>;
using Versions = XcodeClient::Versions;

// Keeps only each call's arguments, so the comparisons ignore the working directory and other call
// fields.
Arguments argumentsOf(const std::vector<FakeXcode::Call>& calls) {
  Arguments arguments;
  for (const auto& call : calls) arguments.push_back(call.args);
  return arguments;
}

// getline splits at line feeds, so a trailing line feed adds no empty last line and tabs stay in
// the lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

// The sample projects answered by the stand-in toolchain, through the live Xcode client.
class ProjectVersionsStandInTest : public ::testing::Test {
 protected:
  FakeXcode m_fake;
  XcodeClient m_client = XcodeClient::live(m_fake.toolPaths(), m_fake.paths());

  // With scheme left as nullopt, the project has no scheme, which the workspace error test depends
  // on.
  Project project(const fs::path& path, std::optional<std::string> scheme = std::nullopt) const {
    Project project;
    project.path = path.string();
    project.scheme = std::move(scheme);
    project.configuration = "Debug";
    return project;
  }
};

TEST_F(ProjectVersionsStandInTest, SampleProjectRoundTripChangesOnlyTheVersionLines) {
  const fs::path bundle = m_fake.copyProject("SyncUps") / "SyncUps.xcodeproj";
  const fs::path file = bundle / "project.pbxproj";
  const std::string original = testing::readAll(file);
  const Project syncUps = project(bundle, "SyncUps");

  EXPECT_EQ(m_client.readVersions(syncUps, {}).value(), (Versions{"1.0", "1"}));
  ASSERT_TRUE(m_client.setVersions(syncUps, "1.4", "27", {}).hasValue());
  EXPECT_EQ(m_client.readVersions(syncUps, {}).value(), (Versions{"1.4", "27"}));
  EXPECT_TRUE(m_fake.calls().empty()) << "an .xcodeproj with literal versions needs no tool";

  // Line for line, only the settings' own lines differ: six configurations times two settings.
  const auto before = lines(original);
  const auto after = lines(testing::readAll(file));
  // Equal line counts show that the write neither added nor removed lines.
  ASSERT_EQ(before.size(), after.size());
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    ++changed;
    // Lines are matched with their exact four-tab indent, so any change to the indentation also
    // fails the test.
    const bool marketing =
        before[i] == "\t\t\t\tMARKETING_VERSION = 1.0;" && after[i] == "\t\t\t\tMARKETING_VERSION = 1.4;";
    const bool build =
        before[i] == "\t\t\t\tCURRENT_PROJECT_VERSION = 1;" && after[i] == "\t\t\t\tCURRENT_PROJECT_VERSION = 27;";
    EXPECT_TRUE(marketing || build) << "line " << i + 1 << ": " << before[i] << " -> " << after[i];
  }
  EXPECT_EQ(changed, 12);
}

TEST_F(ProjectVersionsStandInTest, WorkspaceReadsBuildSettingsAndFallsBackToTheInfoPlist) {
  const fs::path folder = m_fake.copyProject("Runner");
  const Project runner = project(folder / "Runner.xcworkspace", "Runner");

  // The build number is resolved; the Info.plist's marketing version is only a reference, so it stays empty.
  EXPECT_EQ(m_client.readVersions(runner, {}).value(), (Versions{"", "1"}));
  // With no cached configurations, no -configuration argument is passed.
  EXPECT_EQ(argumentsOf(m_fake.calls("xcrun")),
            (Arguments{{"xcodebuild", "-showBuildSettings", "-json", "-workspace", runner.path, "-scheme", "Runner"}}));
  EXPECT_EQ(argumentsOf(m_fake.calls("PlistBuddy")),
            (Arguments{{"-c", "Print :CFBundleShortVersionString", (folder / "Runner/Info.plist").string()}}));

  std::string info = testing::readAll(folder / "Runner/Info.plist");
  // Replaces the build variable reference with a literal, so the Info.plist now supplies the
  // marketing version.
  info.replace(info.find("$(FLUTTER_BUILD_NAME)"), std::string("$(FLUTTER_BUILD_NAME)").size(), "3.2");
  testing::writeFile(folder / "Runner/Info.plist", info);
  EXPECT_EQ(m_client.readVersions(runner, {}).value(), (Versions{"3.2", "1"}));

  // A listed configuration is passed; no destination ever is.
  Project release = runner;
  release.configuration = "Release";
  release.cachedConfigurations = std::vector<std::string>{"Debug", "Release"};
  // Clears the earlier calls so that only the Release read's tool calls are compared.
  m_fake.clearCalls();
  ASSERT_TRUE(m_client.readVersions(release, {}).hasValue());
  EXPECT_EQ(argumentsOf(m_fake.calls("xcrun")),
            (Arguments{{"xcodebuild", "-showBuildSettings", "-json", "-workspace", runner.path, "-scheme", "Runner",
                        "-configuration", "Release"}}));
}

TEST_F(ProjectVersionsStandInTest, WorkspaceErrors) {
  const fs::path folder = m_fake.copyProject("Runner");
  const Project noScheme = project(folder / "Runner.xcworkspace");
  // Both read and set fail for want of a scheme before any tool runs.
  EXPECT_EQ(m_client.readVersions(noScheme, {}).error(), XcodeError::noSchemeSelected());
  EXPECT_EQ(m_client.setVersions(noScheme, "1.0", "1", {}).error(), XcodeError::noSchemeSelected());
  EXPECT_TRUE(m_fake.calls().empty());

  // xcodebuild -showBuildSettings now exits with 66 and one error line, and both read and set
  // return that line after "xcodebuild failed:\n".
  m_fake.fail("xcrun", {"xcodebuild", "-showBuildSettings"}, {"xcodebuild: error: The workspace is damaged."}, 66);
  const Project runner = project(folder / "Runner.xcworkspace", "Runner");
  EXPECT_EQ(m_client.readVersions(runner, {}).error().description(),
            "xcodebuild failed:\nxcodebuild: error: The workspace is damaged.");
  EXPECT_EQ(m_client.setVersions(runner, "1.0", "1", {}).error().description(),
            "xcodebuild failed:\nxcodebuild: error: The workspace is damaged.");

  m_fake.clearFaults();
  // An answer whose only setting is SDKROOT makes setVersions fail with noBuildSettings.
  m_fake.answer("xcrun", {"xcodebuild", "-showBuildSettings"}, {"[{\"buildSettings\": {\"SDKROOT\": \"iphoneos\"}}]"});
  EXPECT_EQ(m_client.setVersions(runner, "1.0", "1", {}).error(), XcodeError::noBuildSettings());
}

TEST_F(ProjectVersionsStandInTest, SettingsOutsideTheProjectFileAreRefused) {
  // The marketing version moved to an .xcconfig: its lines are gone from the project file.
  const fs::path folder = m_fake.copyProject("SyncUps");
  const fs::path file = folder / "SyncUps.xcodeproj/project.pbxproj";
  std::string text;
  // Rewrites the file without any line that mentions MARKETING_VERSION, so no configuration sets
  // it there.
  for (const auto& line : lines(testing::readAll(file))) {
    if (line.find("MARKETING_VERSION") == std::string::npos) text += line + "\n";
  }
  testing::writeFile(file, text);

  // Both the project and a workspace that points at it are refused with the same message, and the
  // file keeps the text written above.
  for (const fs::path& path : {folder / "SyncUps.xcodeproj", folder / "SyncUps.xcworkspace"}) {
    // The workspace variant asks xcodebuild where the project file is.
    if (path.extension() == ".xcworkspace") {
      testing::writeFile(path / "contents.xcworkspacedata",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace version = \"1.0\">\n"
                         "   <FileRef location = \"group:SyncUps.xcodeproj\"></FileRef>\n</Workspace>\n");
    }
    auto result = m_client.setVersions(project(path, "SyncUps"), "2.0", "7", {});
    ASSERT_FALSE(result.hasValue()) << path;
    EXPECT_EQ(result.error().description(),
              "xcodebuild failed:\nThis project sets MARKETING_VERSION outside the project file (an .xcconfig or a "
              "literal Info.plist), which Corvale can't edit safely. Update it in Xcode.")
        << path;
    EXPECT_EQ(testing::readAll(file), text) << path;
  }
}

}  // namespace
}  // namespace corvale
