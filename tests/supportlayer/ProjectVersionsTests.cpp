#include "support/ProjectVersions.h"
#include "support/PropertyList.h"
#include "support/FixtureFile.h"
#include "support/FixtureFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::TemporaryFolder;

std::filesystem::path fixture(const std::string& name) { return testing::fixturePath("project-files/" + name); }

std::filesystem::path write(const TemporaryFolder& folder, const std::string& relative, std::string_view content) {
  testing::writeFile(folder / relative, std::string(content));
  return folder / relative;
}

// A framework target that sets literal versions comes first; the application target's first configuration refers
// to another setting for the marketing version and quotes a build number holding ';'.
constexpr std::string_view twoTargets = R"pbx(// !$*UTF8*$!
{
	archiveVersion = 1;
	objects = {
		P1 /* Project object */ = {isa = PBXProject; targets = (T1 /* Kit */, T2 /* Shop */, ); };
		T1 = {isa = PBXNativeTarget; productType = "com.apple.product-type.framework"; buildConfigurationList = L1; };
		T2 = {isa = PBXNativeTarget; productType = "com.apple.product-type.application"; buildConfigurationList = L2; };
		L1 = {isa = XCConfigurationList; buildConfigurations = (K1, ); };
		L2 = {isa = XCConfigurationList; buildConfigurations = (C0, C1 /* Debug */, C2 /* Release */, ); };
		K1 = {isa = XCBuildConfiguration; buildSettings = {MARKETING_VERSION = 9.9; CURRENT_PROJECT_VERSION = 99; }; };
		C1 = {isa = XCBuildConfiguration; buildSettings = {
			MARKETING_VERSION = "$(BASE_VERSION)";
			CURRENT_PROJECT_VERSION = "7;a";
		}; name = Debug; };
		C2 = {isa = XCBuildConfiguration; buildSettings = {MARKETING_VERSION = 2.0; CURRENT_PROJECT_VERSION = 8; }; };
	};
	rootObject = P1 /* Project object */;
}
)pbx";

TEST(ProjectFileVersions, FirstLiteralOfTheFirstApplicationTargetWins) {
  TemporaryFolder folder;
  struct Case {
    const char* name;
    std::filesystem::path file;
    ProjectFileVersions expected;
  };
  const std::vector<Case> cases = {
      {"literal values in every configuration", fixture("SyncUps.project.pbxproj"), {"1.0", "1"}},
      {"a reference is passed over; a missing configuration object too",
       write(folder, "a/project.pbxproj", twoTargets), {"2.0", "7;a"}},
      // The unit-test target's literal values don't count for the app.
      {"app target with only a reference", fixture("flutter-example-Runner.project.pbxproj"), {"", ""}},
      {"versions in Info.plist", fixture("CaseStudies.project.pbxproj"), {"", ""}},
      {"versions in xcconfig files", fixture("NetNewsWire.project.pbxproj"), {"", ""}},
      {"no application target",
       write(folder, "b/project.pbxproj", "{ objects = { P = { targets = (T); }; T = { productType = x; }; }; "
                                         "rootObject = P; }"),
       {}},
      {"an object that is not a dictionary",
       write(folder, "c/project.pbxproj", "{ objects = { P = x; }; rootObject = P; }"), {}},
      {"targets not a list of texts",
       write(folder, "d/project.pbxproj", "{ objects = { P = { targets = ((T)); }; }; rootObject = P; }"), {}},
      {"unparsable", write(folder, "e/project.pbxproj", "{ objects = {"), {}},
      {"missing", folder / "f/project.pbxproj", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(projectFileVersions(c.file), c.expected) << c.name;
}

TEST(ProjectFileVersions, LiteralSettingValue) {
  const PlistValue reference("$(MARKETING_VERSION)");
  const PlistValue dollarText("$X");
  const PlistValue empty("");
  const PlistValue integer(std::int64_t{42});
  const PlistValue real(1.5);
  const PlistValue flag(true);
  const PlistValue list(PlistValue::Array{"1.0"});
  EXPECT_EQ(literalSettingValue(&dollarText), "$X");
  EXPECT_EQ(literalSettingValue(&integer), "42");
  EXPECT_EQ(literalSettingValue(&real), "1.5");
  for (const PlistValue* none : {&reference, &empty, &flag, &list}) EXPECT_EQ(literalSettingValue(none), std::nullopt);
  EXPECT_EQ(literalSettingValue(nullptr), std::nullopt);
}

TEST(ReplaceSetting, RewritesEveryMatchingLineLiterally) {
  struct Case {
    const char* name;
    std::string value;
    std::string text;
    SettingReplacement expected;
  };
  const std::vector<Case> cases = {
      {"tabs kept, every configuration", "2.0", "\t\t\t\tMARKETING_VERSION = 1.0;\n  MARKETING_VERSION = 1.1;\n",
       {"\t\t\t\tMARKETING_VERSION = 2.0;\n  MARKETING_VERSION = 2.0;\n", 2}},
      {"dollar and backslash stay literal", "$1\\0$(X)", "MARKETING_VERSION = 1;\n",
       {"MARKETING_VERSION = $1\\0$(X);\n", 1}},
      {"a quoted old value holding ';' is replaced whole", "2.0", "\tMARKETING_VERSION = \"1.0;beta\";\n",
       {"\tMARKETING_VERSION = 2.0;\n", 1}},
      {"escaped quotes inside the old value", "2.0", "MARKETING_VERSION = \"a\\\";b\";\n",
       {"MARKETING_VERSION = 2.0;\n", 1}},
      {"the rest of the line stays", "2.0", "MARKETING_VERSION = 1.0; // note\n",
       {"MARKETING_VERSION = 2.0; // note\n", 1}},
      {"other names and conditional settings stay",
       "2.0",
       "MARKETING_VERSION_SUFFIX = a;\nXMARKETING_VERSION = b;\n\"MARKETING_VERSION[sdk=iphoneos*]\" = c;\n"
       "x = 1; MARKETING_VERSION = d;\n",
       {"MARKETING_VERSION_SUFFIX = a;\nXMARKETING_VERSION = b;\n\"MARKETING_VERSION[sdk=iphoneos*]\" = c;\n"
        "x = 1; MARKETING_VERSION = d;\n",
        0}},
      {"an unterminated value is left alone", "2.0", "MARKETING_VERSION = 1.0\n", {"MARKETING_VERSION = 1.0\n", 0}},
      {"a line separator inside a quoted value starts no line", "2.0",
       "K = \"a\xE2\x80\xA8MARKETING_VERSION = x\";\n", {"K = \"a\xE2\x80\xA8MARKETING_VERSION = x\";\n", 0}},
      {"Windows line ends", "2.0", "\tMARKETING_VERSION = 1.0;\r\n", {"\tMARKETING_VERSION = 2.0;\r\n", 1}},
      {"carriage returns alone end lines", "2.0", "\tA = 1;\r\tMARKETING_VERSION = 1.0;\r",
       {"\tA = 1;\r\tMARKETING_VERSION = 2.0;\r", 1}},
      {"two blanks before a quoted value", "2.0", "MARKETING_VERSION =  \"1.0\";\n", {"MARKETING_VERSION = 2.0;\n", 1}},
      {"a quoted part after a bare one", "2.0", "MARKETING_VERSION = 1.0\"a;b\";\n", {"MARKETING_VERSION = 2.0;\n", 1}},
      {"a quote that never closes is text", "2.0", "MARKETING_VERSION = \"1.0;\nX = 1;\n",
       {"MARKETING_VERSION = 2.0;\nX = 1;\n", 1}},
      {"a bare '//' an older version wrote", "\"//1\"", "MARKETING_VERSION = //1;\n",
       {"MARKETING_VERSION = \"//1\";\n", 1}},
      {"a comment holding ';' inside the value", "2.0", "MARKETING_VERSION = 1.0 /* a;b */;\n",
       {"MARKETING_VERSION = 2.0;\n", 1}},
      {"a line inside another quoted value is no line", "2.0",
       "K = \"one\n\tMARKETING_VERSION = 1.0;\n\";\n", {"K = \"one\n\tMARKETING_VERSION = 1.0;\n\";\n", 0}},
      {"a line inside a comment is no line", "2.0", "/*\nMARKETING_VERSION = 1.0;\n*/\n",
       {"/*\nMARKETING_VERSION = 1.0;\n*/\n", 0}},
      {"an old value running onto the next line is left alone", "2.0", "MARKETING_VERSION = \"1.0;\n\";\n",
       {"MARKETING_VERSION = \"1.0;\n\";\n", 0}},
      {"a line inside the old value's own quote is no line", "2.0",
       "MARKETING_VERSION = //1 \"a\nMARKETING_VERSION = b\";\n",
       {"MARKETING_VERSION = //1 \"a\nMARKETING_VERSION = b\";\n", 0}},
      {"lines after a value of several lines still count", "2.0",
       "K = 'a\nb' /* c\nd */;\nMARKETING_VERSION = 1;\n// MARKETING_VERSION = 3;\n",
       {"K = 'a\nb' /* c\nd */;\nMARKETING_VERSION = 2.0;\n// MARKETING_VERSION = 3;\n", 1}},
  };
  for (const auto& c : cases) {
    const auto once = replaceSetting("MARKETING_VERSION", c.value, c.text);
    EXPECT_EQ(once, c.expected) << c.name;
    // Writing the same value again finds the same lines and changes nothing.
    EXPECT_EQ(replaceSetting("MARKETING_VERSION", c.value, once.text), once) << c.name;
  }
}

TEST(ReplaceSetting, ChangesOnlyTheVersionLinesOfARealProject) {
  const std::string original = testing::fixtureFile("project-files/SyncUps.project.pbxproj");
  auto marketing = replaceSetting("MARKETING_VERSION", "1.1", original);
  auto build = replaceSetting("CURRENT_PROJECT_VERSION", "12", marketing.text);
  EXPECT_EQ(marketing.count, 6);
  EXPECT_EQ(build.count, 6);
  std::string expected = original;
  for (auto [from, to] : {std::pair{"MARKETING_VERSION = 1.0;", "MARKETING_VERSION = 1.1;"},
                          std::pair{"CURRENT_PROJECT_VERSION = 1;", "CURRENT_PROJECT_VERSION = 12;"}}) {
    for (auto at = expected.find(from); at != std::string::npos; at = expected.find(from, at + 1)) {
      expected.replace(at, std::string_view(from).size(), to);
    }
  }
  EXPECT_EQ(build.text, expected);
}

TEST(ProjectFileLiteral, BareQuotedOrRefused) {
  struct Case {
    std::string value;
    std::optional<std::string> literal;
  };
  const std::vector<Case> cases = {
      {"1.0", "1.0"},
      {"2.0-beta_1/x", "2.0-beta_1/x"},
      {"1.0 beta", "\"1.0 beta\""},
      {"1.0+42", "\"1.0+42\""},  // Xcode itself quotes '+'
      {"$(BASE)", "\"$(BASE)\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"1;MARKETING_VERSION = 3", "\"1;MARKETING_VERSION = 3\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"", "\"\""},
      {"//1", "\"//1\""},
      {"1//2", "\"1//2\""},
      {"/*", "\"/*\""},
      {"/1", "/1"},
      {"=", "\"=\""},
      {";", "\";\""},
      {"'", "\"'\""},
      {"\\", "\"\\\\\""},
      {"1\n2", std::nullopt},
      {"1\r", std::nullopt},
      {"1\t2", std::nullopt},
      {std::string("1\0002", 3), std::nullopt},
      {"1\xE2\x80\xA8" "2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projectFileLiteral(c.value), c.literal) << c.value;
    if (!c.literal) continue;
    // What we write reads back as the value the user typed.
    auto parsed = PropertyList::parseText("{ MARKETING_VERSION = " + *c.literal + "; }");
    ASSERT_TRUE(parsed.hasValue()) << c.value << ": " << parsed.error();
    EXPECT_EQ(*parsed->find("MARKETING_VERSION"), PlistValue(c.value));
    // And rewriting over it again finds exactly one setting.
    EXPECT_EQ(replaceSetting("MARKETING_VERSION", "1", "\tMARKETING_VERSION = " + *c.literal + ";\n").count, 1);
  }
}

}  // namespace
}  // namespace corvale
