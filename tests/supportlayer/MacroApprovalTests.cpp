#include "support/MacroApproval.h"
#include "support/DeepJson.h"
#include "support/FixtureFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace corvale {
namespace {

using nlohmann::json;
using MacroApproval::Approval;

std::string resolved(const std::vector<std::pair<std::string, std::string>>& pins) {
  json list = json::array();
  for (const auto& [identity, revision] : pins)
    list.push_back({{"identity", identity}, {"kind", "remoteSourceControl"}, {"state", {{"revision", revision}, {"version", "1.0.0"}}}});
  return json{{"pins", list}, {"version", 2}}.dump(2);
}

std::string trustJson(const std::vector<Approval>& approvals) {
  json list = json::array();
  for (const auto& a : approvals)
    list.push_back({{"fingerprint", a.fingerprint}, {"packageIdentity", a.packageIdentity}, {"targetName", a.targetName}});
  return list.dump(2);
}

class MacroApprovalTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder home;
  Paths paths = Paths::forHome(home.path());
  Project project = [this] {
    Project p;
    p.path = (home.path() / "work/Shop.xcodeproj").string();
    return p;
  }();

  std::filesystem::path shared() { return home.path() / "work/Shop.xcodeproj/project.xcworkspace/xcshareddata/swiftpm/Package.resolved"; }
  std::filesystem::path derived(const std::string& folder) {
    return paths.derivedData() / folder / "SourcePackages/Package.resolved";
  }
  std::filesystem::path trust() { return MacroApproval::trustFile(paths); }
  std::vector<Approval> trustEntries() {
    std::vector<Approval> entries;
    for (const auto& e : json::parse(testing::readAll(trust())))
      entries.push_back({e.at("fingerprint"), e.at("packageIdentity"), e.at("targetName")});
    return entries;
  }
};

TEST_F(MacroApprovalTest, NothingKnownPinnedLeavesTheTrustFileAlone) {
  MacroApproval::approve(project, paths, paths.derivedData());  // no pin file anywhere
  EXPECT_FALSE(std::filesystem::exists(trust().parent_path()));

  testing::writeFile(shared(), resolved({{"swift-collections", "abc"}, {"Swift-Case-Paths", "def"}, {"swift-perception", ""}}));
  MacroApproval::approve(project, paths, paths.derivedData());
  EXPECT_FALSE(std::filesystem::exists(trust().parent_path()));

  // The old layout with pins under "object" yields nothing, although it pins swift-case-paths.
  testing::writeFile(shared(), testing::fixtureFile("swiftpm/Package.resolved.v1.tca-workspace.json"));
  EXPECT_TRUE(MacroApproval::pins(project, paths.derivedData()).empty());
}

TEST_F(MacroApprovalTest, PinFilesInOrder) {
  using Pins = std::vector<MacroApproval::Pin>;
  EXPECT_EQ(MacroApproval::resolvedFiles(project, paths.derivedData()).front(), shared());

  // A real project-bundle pin file: the shared one is used and DerivedData is not read.
  testing::writeFile(shared(), testing::fixtureFile("swiftpm/Package.resolved.v2.tca-integration-xcodeproj.json"));
  testing::writeFile(derived("Shop-" + std::string(28, 'a')), resolved({{"swift-perception", "dd"}}));
  EXPECT_EQ(MacroApproval::pins(project, paths.derivedData()),
            (Pins{{"swift-case-paths", "c3a42e8d1a76ff557cf565ed6d8b0aee0e6e75af"},
                  {"swift-dependencies", "e9e82b5302025092ab8358e794f89a0f0397dd9d"}}));

  // A shared file that pins nothing known: the build-data copies are tried in turn.
  testing::writeFile(shared(), resolved({{"swift-collections", "abc"}}));
  EXPECT_EQ(MacroApproval::pins(project, paths.derivedData()), (Pins{{"swift-perception", "dd"}}));

  // A broken pin file is passed over, and so are one nested far too deep and one with a pin that isn't an object.
  for (const std::string& broken : {std::string("{ not json"), testing::deepObject(100000)}) {
    testing::writeFile(shared(), broken);
    EXPECT_EQ(MacroApproval::pins(project, paths.derivedData()), (Pins{{"swift-perception", "dd"}}));
  }
  testing::writeFile(shared(), R"({"pins": [{"identity": "swift-case-paths", "state": {"revision": "r"}}, 3]})");
  EXPECT_EQ(MacroApproval::pins(project, paths.derivedData()), (Pins{{"swift-perception", "dd"}}));

  // With Xcode's build data moved elsewhere, the copies there are read and the default folder's are not.
  const std::filesystem::path moved = home.path() / "Builds";
  testing::writeFile(moved / ("Shop-" + std::string(28, 'b')) / "SourcePackages/Package.resolved",
                     resolved({{"swift-dependencies", "ee"}}));
  EXPECT_EQ(MacroApproval::pins(project, moved), (Pins{{"swift-dependencies", "ee"}}));

  // A workspace reads its own shared file.
  Project workspace;
  workspace.path = (home.path() / "work/Shop.xcworkspace").string();
  testing::writeFile(home.path() / "work/Shop.xcworkspace/xcshareddata/swiftpm/Package.resolved",
                  testing::fixtureFile("swiftpm/Package.resolved.v3.tca-workspace.json"));
  EXPECT_EQ(MacroApproval::pins(workspace, paths.derivedData()).size(), 3u);
}

TEST_F(MacroApprovalTest, Merge) {
  const Approval other{"o1", "some-package", "SomeMacros"};
  const Approval otherTarget{"x1", "swift-case-paths", "NotInTheTable"};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> pins;
    std::optional<std::vector<Approval>> before;  // nothing: no trust file
    std::vector<Approval> after;
  };
  const std::vector<Case> cases = {
      {"a missing file and folder are created", {{"swift-case-paths", "r1"}}, std::nullopt,
       {{"r1", "swift-case-paths", "CasePathsMacros"}}},
      {"two targets of one package, table order", {{"swift-structured-queries", "q1"}}, std::vector<Approval>{other},
       {other, {"q1", "swift-structured-queries", "StructuredQueriesMacros"},
        {"q1", "swift-structured-queries", "StructuredQueriesSQLiteMacros"}}},
      // Another project pinned to another revision needs its entry: Xcode checks the exact fingerprint.
      {"another revision stays; the new one is added at the end", {{"swift-case-paths", "new"}},
       std::vector<Approval>{{"old", "swift-case-paths", "CasePathsMacros"}, other, otherTarget},
       {{"old", "swift-case-paths", "CasePathsMacros"}, other, otherTarget, {"new", "swift-case-paths", "CasePathsMacros"}}},
      {"approved beside another revision: nothing changes", {{"swift-case-paths", "new"}},
       std::vector<Approval>{{"new", "swift-case-paths", "CasePathsMacros"}, {"old", "swift-case-paths", "CasePathsMacros"}},
       {{"new", "swift-case-paths", "CasePathsMacros"}, {"old", "swift-case-paths", "CasePathsMacros"}}},
      {"a candidate held twice collapses into one at the end", {{"swift-perception", "p"}},
       std::vector<Approval>{{"p", "swift-perception", "PerceptionMacros"}, other, {"o", "swift-perception", "PerceptionMacros"},
                             {"p", "swift-perception", "PerceptionMacros"}},
       {other, {"o", "swift-perception", "PerceptionMacros"}, {"p", "swift-perception", "PerceptionMacros"}}},
      {"duplicate pins stay but change nothing twice", {{"swift-dependencies", "d"}, {"swift-dependencies", "d"}},
       std::vector<Approval>{}, {{"d", "swift-dependencies", "DependenciesMacrosPlugin"}}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(paths.swiftpm());
    testing::writeFile(shared(), resolved(c.pins));
    if (c.before) testing::writeFile(trust(), trustJson(*c.before));
    MacroApproval::approve(project, paths, paths.derivedData());
    EXPECT_EQ(trustEntries(), c.after) << c.name;
  }
}

TEST_F(MacroApprovalTest, WrittenFormAndNoRewriteWhenAlreadyApproved) {
  testing::writeFile(shared(), resolved({{"swift-case-paths", "r1"}}));
  testing::writeFile(trust(), R"([{"targetName":"M","packageIdentity":"p","fingerprint":"f","extra":true}])");
  MacroApproval::approve(project, paths, paths.derivedData());
  EXPECT_EQ(testing::readAll(trust()),
            "[\n"
            "  {\n    \"fingerprint\": \"f\",\n    \"packageIdentity\": \"p\",\n    \"targetName\": \"M\"\n  },\n"
            "  {\n    \"fingerprint\": \"r1\",\n    \"packageIdentity\": \"swift-case-paths\",\n    \"targetName\": \"CasePathsMacros\"\n  }\n"
            "]");

  // Already approved exactly once: the file is not rewritten.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(trust(), old);
  MacroApproval::approve(project, paths, paths.derivedData());
  EXPECT_EQ(std::filesystem::last_write_time(trust()), old);
  for (const auto& entry : std::filesystem::directory_iterator(trust().parent_path()))
    EXPECT_EQ(entry.path().filename(), "macros.json") << "no temporary file is left behind";
}

TEST_F(MacroApprovalTest, ATrustFileThatCantBeReadIsLeftUntouched) {
  testing::writeFile(shared(), resolved({{"swift-case-paths", "r1"}}));
  const std::vector<std::string> unreadable = {
      "not json", R"({"fingerprint":"f"})", R"([{"fingerprint":"f","packageIdentity":"p"}])",
      R"([{"fingerprint":1,"packageIdentity":"p","targetName":"t"}])", "[\"x\"]", "", testing::deepArray(100000)};
  for (const std::string& content : unreadable) {
    testing::writeFile(trust(), content);
    MacroApproval::approve(project, paths, paths.derivedData());
    EXPECT_EQ(testing::readAll(trust()), content);
  }
  // Something that can't be read as a file at all.
  std::filesystem::remove(trust());
  std::filesystem::create_directories(trust() / "inside");
  MacroApproval::approve(project, paths, paths.derivedData());
  EXPECT_TRUE(std::filesystem::is_directory(trust() / "inside"));
}

TEST_F(MacroApprovalTest, ApprovalsFromSeveralThreadsAreAllKept) {
  const std::vector<std::string> packages = {"swift-case-paths", "swift-composable-architecture", "swift-dependencies",
                                             "swift-perception", "swift-structured-queries"};
  std::vector<Project> projects;
  for (const auto& package : packages) {
    Project p;
    p.path = (home.path() / ("work/" + package + ".xcworkspace")).string();
    testing::writeFile(std::filesystem::path(p.path) / "xcshareddata/swiftpm/Package.resolved", resolved({{package, "r"}}));
    projects.push_back(p);
  }
  {
    std::vector<std::jthread> threads;
    for (const auto& p : projects) threads.emplace_back([&, p] { MacroApproval::approve(p, paths, paths.derivedData()); });
  }
  EXPECT_EQ(trustEntries().size(), 6u);
}

}  // namespace
}  // namespace corvale
