#include "clients/ResetClient.h"
#include "support/FakeXcode.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <optional>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::vector<std::string>>;

Arguments argumentsOf(const std::vector<FakeXcode::Call>& calls) {
  Arguments arguments;
  for (const auto& call : calls) arguments.push_back(call.args);
  return arguments;
}

// A project in the stand-in's world with its DerivedData and package state laid out under a temp home.
class ResetClientTest : public ::testing::Test {
 protected:
  FakeXcode m_fake;
  ResetClient m_client = ResetClient::live(m_fake.toolPaths(), m_fake.paths());
  Project m_project;

  void SetUp() override {
    m_project.path = (m_fake.copyProject("SyncUps") / "SyncUps.xcodeproj").string();
    m_project.configuration = "Debug";
  }
  fs::path derivedData(const std::string& name) const { return m_fake.paths().derivedData() / name; }
  fs::path packageState() const { return fs::path(m_project.path) / "project.xcworkspace/xcshareddata/swiftpm"; }
  static void fill(const fs::path& folder) { testing::writeFile(folder / "inner/file.txt", "x"); }
};

TEST_F(ResetClientTest, ResolveAndCleanRunXcodebuild) {
  EXPECT_EQ(m_client.resolvePackages(m_project, {}).value(), "Resolved Swift package dependencies.");
  EXPECT_EQ(m_client.clean(m_project, {}).value(), "Cleaned build folder.");
  m_project.scheme = "SyncUps";
  EXPECT_EQ(m_client.clean(m_project, {}).value(), "Cleaned build folder.");
  // A project's packages resolve without a scheme, so a saved one renamed since stops nothing.
  m_project.scheme = "SyncUps (renamed since)";
  EXPECT_EQ(m_client.resolvePackages(m_project, {}).value(), "Resolved Swift package dependencies.");
  EXPECT_EQ(m_client.resetPackages(m_project, {}).value(), "Removed 1 DerivedData folder(s). Re-resolved packages.");
  // xcodebuild resolves a workspace's packages only for one of its schemes.
  Project workspace = m_project;
  workspace.path = (m_fake.copyProject("Runner") / "Runner.xcworkspace").string();
  workspace.scheme = "Runner";
  EXPECT_EQ(m_client.resolvePackages(workspace, {}).value(), "Resolved Swift package dependencies.");
  EXPECT_EQ(m_client.resetPackages(workspace, {}).value(), "Removed 1 DerivedData folder(s). Re-resolved packages.");

  EXPECT_EQ(argumentsOf(m_fake.calls("xcrun")),
            (Arguments{
                {"xcodebuild", "-resolvePackageDependencies", "-project", m_project.path},
                {"xcodebuild", "clean", "-project", m_project.path},
                {"xcodebuild", "clean", "-project", m_project.path, "-scheme", "SyncUps"},
                {"xcodebuild", "-resolvePackageDependencies", "-project", m_project.path},
                {"xcodebuild", "-resolvePackageDependencies", "-project", m_project.path},
                {"xcodebuild", "-resolvePackageDependencies", "-workspace", workspace.path, "-scheme", "Runner"},
                {"xcodebuild", "-resolvePackageDependencies", "-workspace", workspace.path, "-scheme", "Runner"},
            }));
}

// A workspace whose scheme is unknown, often because its listing failed: xcodebuild would only refuse, so nothing
// runs it. Reset Package Caches still removes the caches.
TEST_F(ResetClientTest, AWorkspaceWithoutASchemeIsNotResolved) {
  Project workspace = m_project;
  workspace.path = (m_fake.copyProject("Runner") / "Runner.xcworkspace").string();
  for (const std::optional<std::string>& scheme : {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(scheme ? "empty scheme" : "no scheme");
    workspace.scheme = scheme;
    EXPECT_EQ(m_client.resolvePackages(workspace, {}).error().description(),
              "Resolving a workspace's packages needs a scheme: choose one (Refresh lists the workspace again).");
    fill(fs::path(workspace.path) / "xcshareddata/swiftpm");
    fill(derivedData("Runner-" + std::string(28, 'a')));
    EXPECT_EQ(m_client.resetPackages(workspace, {}).value(),
              "Removed swiftpm package state. Removed 1 DerivedData folder(s). Not re-resolved: the packages resolve on "
              "the next build or once a scheme is chosen.");
    EXPECT_FALSE(fs::exists(fs::path(workspace.path) / "xcshareddata/swiftpm"));
  }
  EXPECT_TRUE(m_fake.calls("xcrun", {"xcodebuild"}).empty());
  // Clean keeps passing the scheme it has.
  workspace.scheme = "Runner";
  EXPECT_EQ(m_client.clean(workspace, {}).value(), "Cleaned build folder.");
  EXPECT_EQ(argumentsOf(m_fake.calls("xcrun")),
            (Arguments{{"xcodebuild", "clean", "-workspace", workspace.path, "-scheme", "Runner"}}));
}

TEST_F(ResetClientTest, FailingXcodebuildIsAnError) {
  m_fake.fail("xcrun", {"xcodebuild", "-resolvePackageDependencies"},
              {"xcodebuild: error: Could not resolve package dependencies:", "  boom"}, 74);
  m_fake.fail("xcrun", {"xcodebuild", "clean"}, {"xcodebuild: error: clean failed"}, 65);
  EXPECT_EQ(m_client.resolvePackages(m_project, {}).error().description(),
            "xcodebuild failed:\nxcodebuild: error: Could not resolve package dependencies:\n  boom");
  EXPECT_EQ(m_client.clean(m_project, {}).error().description(),
            "xcodebuild failed:\nxcodebuild: error: clean failed");
}

TEST_F(ResetClientTest, ClearDerivedDataRemovesTheProjectsFoldersOnly) {
  EXPECT_EQ(m_client.clearDerivedData(m_project, {}).value(), "No DerivedData folders found for this project.");

  // The stand-in leaves its folder as Xcode does; so does a same-named project in another folder.
  ASSERT_TRUE(m_client.resolvePackages(m_project, {}));
  const auto own = fs::directory_iterator(m_fake.paths().derivedData())->path().filename().string();
  testing::TemporaryFolder neighbourFolder;
  Project neighbour = m_project;
  neighbour.path = neighbourFolder.folder("SyncUps.xcodeproj").string();
  ASSERT_TRUE(m_client.resolvePackages(neighbour, {}));

  testing::TemporaryFolder outside;
  fill(outside.path());
  const std::string hash(28, 'q');
  fill(derivedData("SyncUps-Admin-" + hash));
  fill(derivedData("SyncUps-abc"));
  fill(derivedData("Other-" + hash));
  fs::create_directory_symlink(outside.path(), derivedData("SyncUps-" + hash));

  const std::string summary = m_client.clearDerivedData(m_project, {}).value();
  EXPECT_TRUE(summary.starts_with("Removed 2 DerivedData folder(s): ")) << summary;
  for (const std::string& name : {own, "SyncUps-" + hash}) {
    EXPECT_NE(summary.find(name), std::string::npos) << summary;
    EXPECT_FALSE(fs::exists(fs::symlink_status(derivedData(name)))) << name;
  }
  // The link went, not what it pointed to; other projects' folders stay.
  EXPECT_TRUE(fs::exists(outside / "inner/file.txt"));
  for (const std::string& name : {"SyncUps-Admin-" + hash, std::string("SyncUps-abc"), "Other-" + hash})
    EXPECT_TRUE(fs::exists(derivedData(name + "/inner/file.txt"))) << name;
  EXPECT_TRUE(m_client.clearDerivedData(neighbour, {}).value().starts_with("Removed 1 DerivedData folder(s): SyncUps-"));

  // Xcode writes white space in a project's name as "_".
  Project spaced = m_project;
  spaced.path = neighbourFolder.folder("My  App.xcodeproj").string();
  ASSERT_TRUE(m_client.resolvePackages(spaced, {}));
  const std::string spacedSummary = m_client.clearDerivedData(spaced, {}).value();
  EXPECT_TRUE(spacedSummary.starts_with("Removed 1 DerivedData folder(s): My_App-")) << spacedSummary;
}

TEST_F(ResetClientTest, ResetPackages) {
  // Without package state or build data only the re-resolve speaks.
  fs::remove_all(packageState());
  EXPECT_EQ(m_client.resetPackages(m_project, {}).value(), "Re-resolved packages.");

  fill(packageState());
  fs::remove_all(m_fake.paths().derivedData());
  fill(derivedData("SyncUps-" + std::string(28, 'a')));
  m_fake.fail("xcrun", {"xcodebuild", "-resolvePackageDependencies"},
              {"Resolved source packages:", "", "xcodebuild: error: Could not resolve package dependencies:",
               "  the package at 'x' cannot be accessed"},
              74);
  EXPECT_EQ(m_client.resetPackages(m_project, {}).value(),
            "Removed swiftpm package state. Removed 1 DerivedData folder(s). Re-resolve failed with exit status 74.\n"
            "Resolved source packages:\nxcodebuild: error: Could not resolve package dependencies:\n"
            "  the package at 'x' cannot be accessed");
  EXPECT_FALSE(fs::exists(packageState()));
  EXPECT_FALSE(fs::exists(derivedData("SyncUps-" + std::string(28, 'a'))));
  EXPECT_TRUE(fs::exists(packageState().parent_path()));
}

TEST_F(ResetClientTest, ResetPackagesNeverFollowsALinkedSharedDataFolder) {
  testing::TemporaryFolder elsewhere;
  fill(elsewhere / "swiftpm");
  const fs::path shared = fs::path(m_project.path) / "project.xcworkspace/xcshareddata";
  fs::create_directories(shared.parent_path());
  fs::create_directory_symlink(elsewhere.path(), shared);
  EXPECT_EQ(m_client.resetPackages(m_project, {}).value(), "Re-resolved packages.");
  EXPECT_TRUE(fs::exists(elsewhere / "swiftpm/inner/file.txt"));
}

// Xcode's Locations setting can move build data: to an absolute folder, or to one relative to the project's folder.
TEST_F(ResetClientTest, BuildDataFollowsXcodesCustomLocation) {
  testing::TemporaryFolder elsewhere;
  const fs::path projectFolder = fs::path(m_project.path).parent_path();
  struct Case {
    std::string setting;
    fs::path location;
  };
  const std::vector<Case> cases = {
      {elsewhere.path().string(), elsewhere.path()},
      {(elsewhere / "nested/").string(), elsewhere / "nested"},
      {"DerivedData", projectFolder / "DerivedData"},
      {"../Build Data/", projectFolder.parent_path() / "Build Data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ASSERT_EQ(m_fake.run("defaults", {"write", "com.apple.dt.Xcode", "IDECustomDerivedDataLocation", c.setting}).exitStatus, 0);
    ASSERT_TRUE(m_client.resolvePackages(m_project, {}));  // the stand-in leaves its build data there, as Xcode does
    ASSERT_TRUE(fs::is_directory(c.location));
    const std::string own = fs::directory_iterator(c.location)->path().filename().string();
    EXPECT_EQ(m_client.clearDerivedData(m_project, {}).value(), "Removed 1 DerivedData folder(s): " + own);
    EXPECT_FALSE(fs::exists(c.location / own));

    ASSERT_TRUE(m_client.resolvePackages(m_project, {}));
    testing::writeFile(c.location / own / "stale.txt", "x");
    EXPECT_EQ(m_client.resetPackages(m_project, {}).value(), "Removed 1 DerivedData folder(s). Re-resolved packages.");
    EXPECT_FALSE(fs::exists(c.location / own / "stale.txt"));
    EXPECT_EQ(m_client.clearDerivedData(m_project, {}).value(), "Removed 1 DerivedData folder(s): " + own);
  }
  EXPECT_FALSE(fs::exists(m_fake.paths().derivedData()));

  // Unset again (defaults exits 1): the default location.
  ASSERT_EQ(m_fake.run("defaults", {"delete", "com.apple.dt.Xcode", "IDECustomDerivedDataLocation"}).exitStatus, 0);
  ASSERT_TRUE(m_client.resolvePackages(m_project, {}));
  EXPECT_TRUE(m_client.clearDerivedData(m_project, {}).value().starts_with("Removed 1 DerivedData folder(s): SyncUps-"));
  EXPECT_TRUE(fs::is_empty(m_fake.paths().derivedData()));
}

TEST_F(ResetClientTest, ClearGlobalSPMCache) {
  const Paths paths = m_fake.paths();
  EXPECT_EQ(m_client.clearGlobalSPMCache({}).value(), "No global SwiftPM cache found.");
  fill(paths.swiftpm());
  EXPECT_EQ(m_client.clearGlobalSPMCache({}).value(), "Cleared global SwiftPM cache:\n" + paths.swiftpm().string());
  EXPECT_FALSE(fs::exists(paths.swiftpm()));
  EXPECT_TRUE(fs::exists(paths.library()));

  testing::TemporaryFolder elsewhere;
  fill(elsewhere.path());
  fs::create_directories(paths.caches());
  fs::create_directory_symlink(elsewhere.path(), paths.swiftpmCache());
  fill(paths.swiftpm());
  EXPECT_EQ(m_client.clearGlobalSPMCache({}).value(),
            "Cleared global SwiftPM cache:\n" + paths.swiftpmCache().string() + "\n" + paths.swiftpm().string());
  EXPECT_TRUE(fs::exists(elsewhere / "inner/file.txt"));
}

// Runs `work` on a thread of its own without the capabilities that let root pass over file permissions (they are
// per thread on Linux), so a read-only folder stops a removal whoever runs the tests.
template <class Work>
auto withoutPermissionOverride(Work work) {
  std::optional<std::invoke_result_t<Work>> result;
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    EXPECT_EQ(::syscall(SYS_capget, &header, data), 0);
    for (auto& set : data) set.effective = 0;
    EXPECT_EQ(::syscall(SYS_capset, &header, data), 0);
    result.emplace(work());
  }).join();
  return std::move(*result);
}

TEST_F(ResetClientTest, ClearGlobalSPMCacheNamesAFolderItCouldNotRemove) {
  const Paths paths = m_fake.paths();
  const std::string denied = std::make_error_code(std::errc::permission_denied).message();
  fill(paths.swiftpmCache());
  fs::permissions(paths.swiftpmCache() / "inner", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto clear = [&] { return withoutPermissionOverride([&] { return m_client.clearGlobalSPMCache({}); }); };

  EXPECT_EQ(clear().value(), "Could not remove " + paths.swiftpmCache().string() + ": " + denied);
  fill(paths.swiftpm());
  EXPECT_EQ(clear().value(), "Cleared global SwiftPM cache:\n" + paths.swiftpm().string() + "\nCould not remove " +
                                 paths.swiftpmCache().string() + ": " + denied);
  EXPECT_TRUE(fs::exists(paths.swiftpmCache() / "inner/file.txt"));
  EXPECT_FALSE(fs::exists(paths.swiftpm()));
  fs::permissions(paths.swiftpmCache() / "inner", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ResetClientTest, KillStuckProcesses) {
  EXPECT_EQ(m_client.killStuckProcesses({}).value(), "No stray xcodebuild processes. Simulator was not running.");
  m_fake.answer("pkill", {}, {});
  m_fake.answer("killall", {}, {});
  EXPECT_EQ(m_client.killStuckProcesses({}).value(), "Killed stray xcodebuild process(es). Quit the Simulator app.");
  EXPECT_EQ(argumentsOf(m_fake.calls("pkill")), (Arguments(2, {"-9", "-x", "xcodebuild"})));
  EXPECT_EQ(argumentsOf(m_fake.calls("killall")), (Arguments{{"Simulator"}, {"DeviceHub"}, {"Simulator"}, {"DeviceHub"}}));
}

// Xcode 27 shows simulators in Device Hub; quitting the Simulator app means quitting that too.
TEST_F(ResetClientTest, KillStuckProcessesQuitsDeviceHub) {
  m_fake.useXcode(27);
  ASSERT_EQ(m_fake.run("open", {"devices://device/open?id=" + m_fake.simulators().front().udid}).exitStatus, 0);
  EXPECT_EQ(m_client.killStuckProcesses({}).value(), "No stray xcodebuild processes. Quit the Simulator app.");
  EXPECT_TRUE(m_fake.world().at("runningApps").empty());
  EXPECT_EQ(m_client.killStuckProcesses({}).value(), "No stray xcodebuild processes. Simulator was not running.");
}

TEST_F(ResetClientTest, ToolsThatCannotStartFailTheRung) {
  ResetClient broken = ResetClient::live(ToolPaths::withRoot("/nonexistent-corvale-tool-root"), m_fake.paths());
  fill(derivedData("SyncUps-" + std::string(28, 'a')));
  EXPECT_EQ(broken.resolvePackages(m_project, {}).error().kind, XcodeError::Kind::launchFailed);
  EXPECT_EQ(broken.killStuckProcesses({}).error().kind, XcodeError::Kind::launchFailed);
  // The removals before the re-resolve stay done.
  EXPECT_EQ(broken.resetPackages(m_project, {}).error().kind, XcodeError::Kind::launchFailed);
  EXPECT_FALSE(fs::exists(derivedData("SyncUps-" + std::string(28, 'a'))));
}

}  // namespace
}  // namespace corvale
