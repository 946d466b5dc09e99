/*
 * Tests reading and writing MARKETING_VERSION and CURRENT_PROJECT_VERSION. BuildSettingsParser
 * pulls the versions, the Info.plist path and the project file path out of xcodebuild
 * -showBuildSettings output. readProjectVersions and setProjectVersions work straight on an
 * .xcodeproj's project.pbxproj when it holds literal values. They turn to xcodebuild, which needs
 * a scheme, for a workspace or when no literal value exists. Every call uses noTools, so any
 * attempt to run a tool shows up as a launchFailed error. SampleProject places a pbxproj in a
 * temporary bundle, and its inode is compared to check whether the file was replaced.
 */
#include "clients/BuildSettingsParserVersions.h"
#include "clients/XcodeClientVersions.h"
#include "support/ProjectVersions.h"
#include "support/FixtureFile.h"
#include "support/FixtureFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace corvale {
namespace {

using nlohmann::json;

// No tool exists under this root: any operation that starts one fails with a launch error.
const ToolPaths noTools = ToolPaths::withRoot("/nonexistent-corvale-tool-root");

// names is either one setting or two joined by "and", matching how the refusal lists what lives
// outside the project file.
std::string refusal(const std::string& names) {
  return "xcodebuild failed:\nThis project sets " + names +
         " outside the project file (an .xcconfig or a literal Info.plist), which Corvale can't edit safely. "
         "Update it in Xcode.";
}

// A project bundle in a temp folder holding a copy of a fixture's project.pbxproj (or the given text).
struct SampleProject {
  testing::TemporaryFolder folder;
  Project project;
  std::filesystem::path file;

  // Builds <folder>/<name>.xcodeproj with configuration Debug and no scheme, and writes the given
  // text as its project.pbxproj.
  explicit SampleProject(const std::string& pbxproj, const std::string& name = "Shop") {
    project.path = (folder / (name + ".xcodeproj")).string();
    project.configuration = "Debug";
    file = std::filesystem::path(project.path) / "project.pbxproj";
    testing::writeFile(file, pbxproj);
  }
  static SampleProject fixture(const std::string& name) {
    return SampleProject(testing::fixtureFile("project-files/" + name));
  }
  std::string text() const { return testing::readAll(file); }
  // stat's result is not checked, so a failed stat returns 0. Comparing the value before and after
  // a call checks that the file was not replaced by a new one.
  ino_t inode() const {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
  }
};

// The search resumes after the inserted text, so a replacement that contains from is not matched
// again. For example, replacing "= 1;" with "= 12;" makes one pass and doesn't loop.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(BuildSettingsVersions, RealOutputs) {
  // The app target sets no versions; its Info.plist is relative to the project folder.
  const std::string alamofire =
      testing::fixtureFile("show-build-settings/sweetpad.alamofire.iOS-Example.Debug.iOS-Simulator.json");
  EXPECT_EQ(BuildSettingsParser::versions(alamofire),
            (BuildSettingsParser::Versions{"", "", "/Users/hyzyla_home/Developer/sweetpad-lib/corpus/alamofire/Example/"
                                                   "Resources/Info.plist"}));
  EXPECT_EQ(BuildSettingsParser::projectFilePath(alamofire),
            "/Users/hyzyla_home/Developer/sweetpad-lib/corpus/alamofire/Example/iOS Example.xcodeproj");

  const std::string iceCubes =
      testing::fixtureFile("show-build-settings/sweetpad.ice-cubes.IceCubesApp.Debug.iOS-Simulator.json");
  EXPECT_EQ(BuildSettingsParser::versions(iceCubes).marketing, "2.1.3");
  EXPECT_EQ(BuildSettingsParser::versions(iceCubes).build, "3066");

  // A workspace whose first target is a library in its own project: the app's project is the one to edit.
  const std::string workspace =
      testing::fixtureFile("show-build-settings/sweetpad.tuist-static-libraries.6-targets.Debug.iOS-Simulator.json");
  EXPECT_EQ(BuildSettingsParser::projectFilePath(workspace),
            "/Users/hyzyla_home/Developer/sweetpad-lib/corpus/tuist-fixtures/examples/xcode/"
            "generated_ios_app_with_static_libraries/iOSAppWithTransistiveStaticLibraries.xcodeproj");

  const std::string failed =
      testing::fixtureFile("show-build-settings/sweetpad.showBuildSettings-FAILED-no-destination.txt");
  // Output that isn't JSON settings gives empty versions and no project path, not an error.
  EXPECT_EQ(BuildSettingsParser::versions(failed), BuildSettingsParser::Versions{});
  EXPECT_EQ(BuildSettingsParser::projectFilePath(failed), std::nullopt);
}

TEST(BuildSettingsVersions, PicksAndResolves) {
  // Builds xcodebuild-like output: a command-line preamble before the JSON array, which the parser
  // must skip, and one entry named T per settings object.
  auto output = [](const std::vector<json>& targets) {
    json array = json::array();
    for (const auto& settings : targets) array.push_back({{"target", "T"}, {"buildSettings", settings}});
    return "Command line invocation:\n    xcodebuild [x]\n\n" + array.dump();
  };
  struct Case {
    const char* name;
    std::string output;
    BuildSettingsParser::Versions expected;
  };
  // The versions come from the first target that has MARKETING_VERSION, even an empty one, so the
  // build is 3 rather than 9. When no target has it, the first target is used. INFOPLIST_FILE is
  // joined to PROJECT_DIR, else to SRCROOT. An absolute path is kept, and a relative path with no
  // base, or an empty setting, gives none.
  const std::vector<Case> cases = {
      {"the first target with a marketing version, even an empty one",
       output({{{"CURRENT_PROJECT_VERSION", "9"}}, {{"MARKETING_VERSION", ""}, {"CURRENT_PROJECT_VERSION", "3"}}}),
       {"", "3", std::nullopt}},
      {"none has one: the first", output({{{"CURRENT_PROJECT_VERSION", "9"}}, {{"CURRENT_PROJECT_VERSION", "3"}}}),
       {"", "9", std::nullopt}},
      {"PROJECT_DIR before SRCROOT",
       output({{{"INFOPLIST_FILE", "App/Info.plist"}, {"SRCROOT", "/s"}, {"PROJECT_DIR", "/p"}}}),
       {"", "", "/p/App/Info.plist"}},
      {"SRCROOT alone", output({{{"INFOPLIST_FILE", "App/Info.plist"}, {"SRCROOT", "/s"}}}),
       {"", "", "/s/App/Info.plist"}},
      {"absolute", output({{{"INFOPLIST_FILE", "/abs/Info.plist"}}}), {"", "", "/abs/Info.plist"}},
      {"no base folder", output({{{"INFOPLIST_FILE", "Info.plist"}}}), {"", "", std::nullopt}},
      {"empty file setting", output({{{"INFOPLIST_FILE", ""}, {"SRCROOT", "/s"}}}), {"", "", std::nullopt}},
      {"no targets", "[]", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildSettingsParser::versions(c.output), c.expected) << c.name;

  // A relative PROJECT_FILE_PATH, or none at all, gives no project path.
  EXPECT_EQ(BuildSettingsParser::projectFilePath(output({{{"PROJECT_FILE_PATH", "relative/A.xcodeproj"}}})),
            std::nullopt);
  EXPECT_EQ(BuildSettingsParser::projectFilePath(output({{{"SRCROOT", "/s"}}})), std::nullopt);
}

TEST(ReadVersions, FromTheProjectFileWithoutATool) {
  auto sample = SampleProject::fixture("SyncUps.project.pbxproj");
  EXPECT_EQ(readProjectVersions(noTools, sample.project).value(), (XcodeClient::Versions{"1.0", "1"}));

  // Nothing literal in the file: xcodebuild must be asked, which needs a scheme and a tool.
  auto runner = SampleProject::fixture("flutter-example-Runner.project.pbxproj");
  // Runner's pbxproj has no literal versions. Without a scheme this fails before any tool is
  // tried, and with one it fails launching xcodebuild under noTools.
  EXPECT_EQ(readProjectVersions(noTools, runner.project).error(), XcodeError::noSchemeSelected());
  runner.project.scheme = "Runner";
  EXPECT_EQ(readProjectVersions(noTools, runner.project).error().kind, XcodeError::Kind::launchFailed);

  // A workspace always asks xcodebuild, even beside a project file with literal values.
  Project workspace = sample.project;
  // The .xcworkspace extension alone sends the read to xcodebuild, and the workspace file need not
  // exist.
  workspace.path = (sample.folder / "Shop.xcworkspace").string();
  EXPECT_EQ(readProjectVersions(noTools, workspace).error(), XcodeError::noSchemeSelected());
}

TEST(SetVersions, RewritesOnlyTheVersionLines) {
  auto sample = SampleProject::fixture("SyncUps.project.pbxproj");
  const std::string original = sample.text();
  // Only the two version lines change, in every configuration that holds them, and the rest of the
  // file stays byte for byte the same.
  ASSERT_TRUE(setProjectVersions(noTools, sample.project, "1.1", "12").hasValue());
  EXPECT_EQ(sample.text(), replaceAll(replaceAll(original, "MARKETING_VERSION = 1.0;", "MARKETING_VERSION = 1.1;"),
                                      "CURRENT_PROJECT_VERSION = 1;", "CURRENT_PROJECT_VERSION = 12;"));
  EXPECT_EQ(readProjectVersions(noTools, sample.project).value(), (XcodeClient::Versions{"1.1", "12"}));

  // An empty marketing version leaves that setting alone.
  ASSERT_TRUE(setProjectVersions(noTools, sample.project, "", "13").hasValue());
  EXPECT_EQ(readProjectVersions(noTools, sample.project).value(), (XcodeClient::Versions{"1.1", "13"}));
}

TEST(SetVersions, WritesNothingWhenNothingChanges) {
  auto sample = SampleProject::fixture("SyncUps.project.pbxproj");
  const auto inode = sample.inode();
  // Setting the same values, or empty ones, leaves the inode unchanged.
  ASSERT_TRUE(setProjectVersions(noTools, sample.project, "1.0", "1").hasValue());
  ASSERT_TRUE(setProjectVersions(noTools, sample.project, "", "").hasValue());
  EXPECT_EQ(sample.inode(), inode);
}

TEST(SetVersions, AnyTypedValueStaysOneValueOnItsLine) {
  struct Case {
    std::string marketing;
    std::string line;
  };
  // A value of plain characters is written bare. Anything else is quoted, with quotes and
  // backslashes escaped, and non-ASCII bytes are kept as typed. A semicolon, a comment opener or
  // an equals sign thus can't end the value early.
  const std::vector<Case> cases = {
      {"2.0-beta", "\tMARKETING_VERSION = 2.0-beta;"},
      {"$1\\0", "\tMARKETING_VERSION = \"$1\\\\0\";"},
      {"1;\tCURRENT_PROJECT_VERSION = 99", ""},  // refused below: a tab is a control character
      {"1; CURRENT_PROJECT_VERSION = 99", "\tMARKETING_VERSION = \"1; CURRENT_PROJECT_VERSION = 99\";"},
      {"2 \"quoted\"", "\tMARKETING_VERSION = \"2 \\\"quoted\\\"\";"},
      {"//1", "\tMARKETING_VERSION = \"//1\";"},
      {"/*", "\tMARKETING_VERSION = \"/*\";"},
      {"=", "\tMARKETING_VERSION = \"=\";"},
      {";", "\tMARKETING_VERSION = \";\";"},
      {"\\", "\tMARKETING_VERSION = \"\\\\\";"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x80\x94 2", "\tMARKETING_VERSION = \"\xC3\xA9t\xC3\xA9 \xE2\x80\x94 2\";"},
  };
  for (const auto& c : cases) {
    // The smallest project the writer accepts here: an application target whose one configuration
    // has both settings, each on its own tab-indented line.
    SampleProject sample("{ objects = { P = { targets = (T); }; T = { productType = "
                         "\"com.apple.product-type.application\"; buildConfigurationList = L; }; "
                         "L = { buildConfigurations = (C); }; C = { buildSettings = {\n"
                         "\tMARKETING_VERSION = 1.0;\n\tCURRENT_PROJECT_VERSION = 1;\n}; }; }; rootObject = P; }\n");
    const std::string original = sample.text();
    auto result = setProjectVersions(noTools, sample.project, c.marketing, "");
    // An empty expected line marks a value that must be refused, leaving the file untouched.
    if (c.line.empty()) {
      ASSERT_FALSE(result.hasValue()) << c.marketing;
      EXPECT_EQ(result.error().description(),
                "xcodebuild failed:\nThe marketing version can't contain a line break or a control character.");
      EXPECT_EQ(sample.text(), original);
      continue;
    }
    ASSERT_TRUE(result.hasValue()) << c.marketing;
    EXPECT_EQ(sample.text(), replaceAll(original, "\tMARKETING_VERSION = 1.0;", c.line)) << c.marketing;
    // The file still reads, with the value as typed and the build number untouched.
    EXPECT_EQ(projectFileVersions(sample.file), (ProjectFileVersions{c.marketing, "1"})) << c.marketing;
  }
}

TEST(SetVersions, RefusesAndLeavesTheFileAlone) {
  struct Case {
    const char* name;
    std::string pbxproj;
    std::string marketing;
    std::string build;
    std::string description;
  };
  const std::string onlyBuild = "{ C = { buildSettings = {\n\t\tCURRENT_PROJECT_VERSION = 4;\n\t}; }; }\n";
  // onlyBuild has no MARKETING_VERSION line, so setting a marketing version is refused. The
  // line-break case sets only the build number. Bytes that aren't UTF-8 give a read error. A
  // MARKETING_VERSION line inside a quoted value doesn't count as a setting.
  const std::vector<Case> cases = {
      {"marketing version from an xcconfig", onlyBuild, "2.0", "5", refusal("MARKETING_VERSION")},
      {"both missing", testing::fixtureFile("project-files/NetNewsWire.project.pbxproj"), "2.0", "5",
       refusal("MARKETING_VERSION and CURRENT_PROJECT_VERSION")},
      {"a line break", onlyBuild, "", "5\nMARKETING_VERSION = 1",
       "xcodebuild failed:\nThe build number can't contain a line break or a control character."},
      {"not UTF-8", "{ C = { buildSettings = {\n\t\tMARKETING_VERSION = \xff;\n\t}; }; }\n", "2.0", "", ""},
      {"the only marketing line is inside another value",
       "{ C = { buildSettings = {\n\t\tK = \"one\n\t\tMARKETING_VERSION = 1.0;\n\";\n\t\tCURRENT_PROJECT_VERSION = 4;\n"
       "\t}; }; }\n",
       "2.0", "5", refusal("MARKETING_VERSION")},
  };
  for (const auto& c : cases) {
    SampleProject sample(c.pbxproj);
    const auto inode = sample.inode();
    auto result = setProjectVersions(noTools, sample.project, c.marketing, c.build);
    ASSERT_FALSE(result.hasValue()) << c.name;
    // An empty description in a case stands for the read error that names the pbxproj.
    const std::string expected = c.description.empty() ? "xcodebuild failed:\nCould not read " + sample.file.string()
                                                        : c.description;
    EXPECT_EQ(result.error().description(), expected) << c.name;
    EXPECT_EQ(sample.text(), c.pbxproj) << c.name;
    // A refusal leaves both the text and the inode unchanged.
    EXPECT_EQ(sample.inode(), inode) << c.name;
  }

  Project missing;
  missing.path = "/nonexistent-corvale-project/Gone.xcodeproj";
  // A missing .xcodeproj reports the project.pbxproj path it tried to read.
  EXPECT_EQ(setProjectVersions(noTools, missing, "1", "1").error().description(),
            "xcodebuild failed:\nCould not read /nonexistent-corvale-project/Gone.xcodeproj/project.pbxproj");
  Project workspace;
  workspace.path = "/nonexistent-corvale-project/Gone.xcworkspace";
  // A workspace without a scheme fails with noSchemeSelected before anything is read.
  EXPECT_EQ(setProjectVersions(noTools, workspace, "1", "1").error(), XcodeError::noSchemeSelected());
}

}  // namespace
}  // namespace corvale
