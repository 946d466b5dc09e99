#include "ProjectFeatureHarness.h"

#include <gtest/gtest.h>

#include <mutex>
#include <tuple>

namespace corvale {
namespace {

using testing::ProjectHarness;
using PF = ProjectFeature;

using Written = std::tuple<std::string, std::string, std::string>;  // project path, marketing, build

struct VersionCalls {
  std::mutex mutex;
  std::vector<Written> written;
};

TEST(ProjectFeatureVersions, OpeningLoadsTheVersionsAndSavingWritesTheEditedOnes) {
  ProjectHarness h;
  h.deps.xcodeClient.readVersions = [](const Project&, std::stop_token) -> Result<XcodeClient::Versions, XcodeError> {
    return XcodeClient::Versions{"1.3", "26"};
  };
  auto calls = std::make_shared<VersionCalls>();
  h.deps.xcodeClient.setVersions = [calls](const Project& project, const std::string& marketing, const std::string& build,
                                           std::stop_token) -> Result<XcodeClient::Done, XcodeError> {
    std::lock_guard lock(calls->mutex);
    calls->written.emplace_back(project.path, marketing, build);
    return XcodeClient::Done{};
  };
  auto initial = h.state();
  initial.statusMessage = "Build succeeded.";
  auto store = h.store(initial);

  store->send(PF::EditVersionTapped{}, [](PF::State& s) {
    s.isEditingVersion = true;
    s.statusMessage.reset();
  });
  store->receive(PF::VersionsResponse{"1.3", "26"}, [](PF::State& s) {
    s.marketingVersion = "1.3";
    s.buildNumber = "26";
  });
  store->send(PF::MarketingVersionChanged{" 1.4"}, [](PF::State& s) { s.marketingVersion = " 1.4"; });  // as typed
  store->send(PF::BuildNumberChanged{"27"}, [](PF::State& s) { s.buildNumber = "27"; });
  store->send(PF::SaveVersionTapped{}, [](PF::State& s) { s.statusMessage = "Updating version\u2026"; });
  store->receive(PF::VersionSaved{" 1.4", "27"}, [](PF::State& s) {
    s.isEditingVersion = false;
    s.statusMessage = "Version set to  1.4 (27).";
  });
  store->finish();
  EXPECT_EQ(calls->written, std::vector<Written>{Written(initial.project.path, " 1.4", "27")});
}

TEST(ProjectFeatureVersions, FailuresKeepTheEditorOpenWithItsTexts) {
  const std::string refusal =
      "This project sets MARKETING_VERSION outside the project file (an .xcconfig or a literal Info.plist), which "
      "Corvale can't edit safely. Update it in Xcode.";
  struct Case {
    const char* name;
    PF::Action action;
    XcodeError error;
    std::optional<std::string> statusBefore;  // what the action itself shows
  };
  std::vector<Case> cases = {
      {"reading", PF::EditVersionTapped{}, XcodeError::launchFailed("No such file or directory"), std::nullopt},
      {"writing", PF::SaveVersionTapped{}, XcodeError::commandFailed(refusal), "Updating version\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    h.deps.xcodeClient.readVersions = [error = c.error](const Project&, std::stop_token) -> Result<XcodeClient::Versions, XcodeError> {
      return Failure{error};
    };
    h.deps.xcodeClient.setVersions = [error = c.error](const Project&, const std::string&, const std::string&,
                                                       std::stop_token) -> Result<XcodeClient::Done, XcodeError> {
      return Failure{error};
    };
    auto initial = h.state();
    initial.isEditingVersion = true;
    initial.marketingVersion = "2.0";
    initial.buildNumber = "40";
    auto store = h.store(initial);
    store->send(c.action, [&](PF::State& s) { s.statusMessage = c.statusBefore; });
    store->receive(PF::VersionSaveFailed{c.error.description()},
                   [&](PF::State& s) { s.statusMessage = "Version update failed: " + c.error.description(); });
    store->finish();
  }
  // The client's refusal reaches the status line whole.
  EXPECT_EQ(XcodeError::commandFailed(refusal).description(), "xcodebuild failed:\n" + refusal);
}

TEST(ProjectFeatureVersions, TheSavedStatusNamesWhatWasWritten) {
  struct Case {
    std::string marketing, build, status;
  };
  std::vector<Case> cases = {
      {"1.4", "27", "Version set to 1.4 (27)."},
      {"1.4", "", "Version set to 1.4; build number left unchanged."},
      {"", "27", "Build number set to 27; version left unchanged."},
      {"", "", "Version and build number left unchanged."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ProjectHarness h;
    auto calls = std::make_shared<VersionCalls>();
    auto gate = std::make_shared<TestGate>(h.clock->parking());
    h.deps.xcodeClient.setVersions = [calls, gate](const Project& project, const std::string& marketing,
                                                   const std::string& build, std::stop_token token) -> Result<XcodeClient::Done, XcodeError> {
      gate->wait(token);
      std::lock_guard lock(calls->mutex);
      calls->written.emplace_back(project.path, marketing, build);
      return XcodeClient::Done{};
    };
    auto initial = h.state();
    initial.isEditingVersion = true;
    initial.marketingVersion = c.marketing;
    initial.buildNumber = c.build;
    auto store = h.store(initial);
    store->send(PF::SaveVersionTapped{}, [](PF::State& s) { s.statusMessage = "Updating version\u2026"; });
    // Typing on while the write runs changes neither what is written nor what the status names.
    store->send(PF::MarketingVersionChanged{"9.9"}, [](PF::State& s) { s.marketingVersion = "9.9"; });
    gate->open();
    store->receive(PF::VersionSaved{c.marketing, c.build}, [&](PF::State& s) {
      s.isEditingVersion = false;
      s.statusMessage = c.status;
    });
    store->finish();
    // Empty texts reach the client as they are; it leaves those settings alone.
    EXPECT_EQ(calls->written, std::vector<Written>{Written(initial.project.path, c.marketing, c.build)});
  }
}

TEST(ProjectFeatureVersions, CancellingKeepsTheTextsAndTheStatus) {
  ProjectHarness h;
  h.deps.xcodeClient.readVersions = [](const Project&, std::stop_token) -> Result<XcodeClient::Versions, XcodeError> {
    return XcodeClient::Versions{"1.0", "1"};
  };
  auto initial = h.state();
  initial.isEditingVersion = true;
  initial.marketingVersion = "3.0";
  initial.statusMessage = "Reset failed: x";
  auto store = h.store(initial);
  store->send(PF::CancelVersionEdit{}, [](PF::State& s) { s.isEditingVersion = false; });
  // The next opening shows the typed text until the load answers.
  store->send(PF::EditVersionTapped{}, [](PF::State& s) {
    s.isEditingVersion = true;
    s.statusMessage.reset();
  });
  EXPECT_EQ(store->state().marketingVersion, "3.0");
  store->receive(PF::VersionsResponse{"1.0", "1"}, [](PF::State& s) {
    s.marketingVersion = "1.0";
    s.buildNumber = "1";
  });
  store->finish();
}

}  // namespace
}  // namespace corvale
