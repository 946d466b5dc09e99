/*
 * Tests OnboardingPresenter, which maps four inputs to what its three pages show: the page,
 * whether a toolchain check is running, the last Toolchain result and the platform's shortcut
 * prefix. The second page holds the check, judged in three rows, and the third holds tips whose
 * text uses the prefix. The footer buttons depend only on the page.
 */
#include "presenters/OnboardingPresenter.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

// Passes all three checks: a developer directory, an Xcode version, 2 runtimes and no fourth
// member, which elsewhere replaces the xcodebuild detail.
const Toolchain healthy{"/Applications/Xcode.app/Contents/Developer", "Xcode 16.0", 2, std::nullopt};

TEST(OnboardingPresenter, FooterOffersPerPage) {
  struct Case {
    int page;
    std::string caption;
    bool back, skip, next, done;
  };
  // The last page swaps Skip and Continue for Done; page 7 does not exist and is shown as the
  // first.
  const std::vector<Case> cases = {
      {0, "Step 1 of 3", false, true, true, false},
      {1, "Step 2 of 3", true, true, true, false},
      {2, "Step 3 of 3", true, false, false, true},
      {7, "Step 1 of 3", false, true, true, false},  // no such page: the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    auto shown = OnboardingPresenter::present(c.page, false, std::nullopt, "⌘");
    EXPECT_EQ(shown.stepCaption, c.caption);
    EXPECT_EQ(shown.showsBack, c.back);
    EXPECT_EQ(shown.showsSkip, c.skip);
    EXPECT_EQ(shown.showsContinue, c.next);
    EXPECT_EQ(shown.showsDone, c.done);
  }
}

TEST(OnboardingPresenter, RequirementsAreaFollowsTheCheck) {
  struct Case {
    const char* name;
    bool checking;
    std::optional<Toolchain> toolchain;
    ToolchainCheckArea area;
    bool checkAgainEnabled;
  };
  // The rows show whenever a result exists, even during a re-check, and the progress area shows
  // only while no result exists yet. Check Again is disabled while a check runs.
  const std::vector<Case> cases = {
      {"checking, nothing yet", true, std::nullopt, ToolchainCheckArea::progress, false},
      {"never checked", false, std::nullopt, ToolchainCheckArea::nothing, true},
      {"result shown", false, healthy, ToolchainCheckArea::rows, true},
      {"checking again keeps the rows", true, healthy, ToolchainCheckArea::rows, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = OnboardingPresenter::present(1, c.checking, c.toolchain, "⌘");
    EXPECT_EQ(shown.header.title, "Checking this Mac");
    EXPECT_EQ(shown.checkArea, c.area);
    EXPECT_EQ(shown.checks.size(), c.area == ToolchainCheckArea::rows ? 3u : 0u);
    EXPECT_EQ(shown.checkAgainEnabled, c.checkAgainEnabled);
  }
}

TEST(OnboardingPresenter, CheckRowsJudgeEachStep) {
  const std::string noDirectory = "xcode-select could not find a developer directory.";
  const std::string noRuntime = "None found. Install one in Xcode ▸ Settings ▸ Components to run on a simulator.";
  struct Case {
    const char* name;
    Toolchain toolchain;
    // detail per row; passed per row; whether the xcode-select hint shows
    std::vector<std::string> details;
    std::vector<bool> passed;
    bool fix;
  };
  // Each row is judged on its own. A missing directory gives the xcode-select message. A missing
  // version uses the fourth member, or else "did not respond". Zero runtimes give the install
  // hint, and a Command Line Tools directory still fails the first row.
  const std::vector<Case> cases = {
      {"healthy", healthy,
       {"/Applications/Xcode.app/Contents/Developer", "Xcode 16.0", "2 runtime(s) installed"}, {true, true, true},
       false},
      {"command line tools only",
       {"/Library/Developer/CommandLineTools", std::nullopt, 0,
        "xcode-select: error: tool 'xcodebuild' requires Xcode"},
       {"/Library/Developer/CommandLineTools", "xcode-select: error: tool 'xcodebuild' requires Xcode", noRuntime},
       {false, false, false},
       true},
      {"nothing found", {}, {noDirectory, "xcodebuild did not respond.", noRuntime}, {false, false, false}, true},
      {"one runtime, beta Xcode", {"/Applications/Xcode-beta.app/Contents/Developer", "Xcode 26.0", 1, std::nullopt},
       {"/Applications/Xcode-beta.app/Contents/Developer", "Xcode 26.0", "1 runtime(s) installed"},
       {true, true, true},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = OnboardingPresenter::present(1, false, c.toolchain, "⌘");
    ASSERT_EQ(shown.checks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(shown.checks[i].detail, c.details[i]) << i;
      EXPECT_EQ(shown.checks[i].passed, c.passed[i]) << i;
    }
    EXPECT_EQ(shown.showsXcodeSelectFix, c.fix);
  }
}

TEST(OnboardingPresenter, FailedRowsAreRedExceptMissingRuntimesWhichWarn) {
  // An empty Toolchain has no directory, no version and 0 runtimes.
  auto rows = OnboardingPresenter::checkRows(Toolchain{});
  // The accessibility label joins the title, the result word and the detail.
  EXPECT_EQ(rows[0], (ToolchainCheckRow{"xcode", "Xcode selected", false,
                                        "xcode-select could not find a developer directory.", "xmark.circle.fill",
                                        "red",
                                        "Xcode selected: failed. xcode-select could not find a developer directory."}));
  EXPECT_EQ(rows[1].symbol, "xmark.circle.fill");
  // The missing-runtime row warns in orange instead of failing in red.
  EXPECT_EQ(rows[2].symbol, "exclamationmark.triangle.fill");
  EXPECT_EQ(rows[2].colour, "orange");
  auto passed = OnboardingPresenter::checkRows(healthy);
  for (const auto& row : passed) {
    EXPECT_EQ(row.symbol, "checkmark.circle.fill");
    EXPECT_EQ(row.colour, "green");
  }
  EXPECT_EQ(passed[1].accessibilityLabel, "xcodebuild works: passed. Xcode 16.0");
}

TEST(OnboardingPresenter, TipsNameThisPlatformsShortcutKey) {
  // The second tip row builds its text from the prefix, so "⌘" and "Ctrl+" give different texts.
  auto mac = OnboardingPresenter::present(2, false, std::nullopt, "⌘");
  EXPECT_EQ(mac.rows[1].detail, "⌘B and ⌘R, exactly like Xcode.");
  EXPECT_EQ(OnboardingPresenter::addMoreCaption("⌘"), "You can always add more later with the + button, or ⌘O.");
  auto control = OnboardingPresenter::present(2, false, std::nullopt, "Ctrl+");
  EXPECT_EQ(control.rows[1].detail, "Ctrl+B and Ctrl+R, exactly like Xcode.");
}

}  // namespace
}  // namespace corvale
