/*
 * Tests the onboarding sheet against a real onboarding feature whose toolchain check runs the fake
 * Xcode's tools. OnboardingSheet wraps the harness store in an OnboardingStore whose send records
 * each action before forwarding it, so the tests can count what the view sent. The view's dismiss
 * callback only bumps a counter. Each test calls open() before any lookup, then drives the pages
 * by keyboard and mouse and checks the labels, the visible buttons and the recorded actions.
 */
#include "features/OnboardingFeature.h"
#include "support/FakeXcode.h"
#include "support/StandInDependencies.h"
#include "views/OnboardingView.h"

#include "FeatureViewHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::shown;
using H = testing::FeatureViewHarness<OnboardingFeature>;
using OF = OnboardingFeature;

// The onboarding sheet on a real onboarding feature whose toolchain check runs the stand-in's tools. Every action
// the view sends is recorded.
struct OnboardingSheet {
  // Runs the feature store; state() and waitFor() read and poll it.
  H h;
  FakeXcode fake;
  // Declared after fake, so fake is constructed first; the dependencies run their tools through
  // it.
  Dependencies deps = testing::standInDependencies(fake);
  std::vector<OF::Action> sent;
  int dismissed = 0;
  // Null until open() is called; every lookup helper dereferences it.
  std::unique_ptr<OnboardingView> view;

  void open() {
    // The initial state is made from the shared dependencies.
    auto store = h.start(OF::State::make(*deps.shared), OF(deps));
    // The three functions read the state, send an action and observe actions; send appends to sent
    // before forwarding, so sent keeps every action in the order it was sent.
    OnboardingStore recording({[store] { return store.find(); },
                               [this, store](const OF::Action& action) {
                                 sent.push_back(action);
                                 store.send(action);
                               },
                               [this](std::function<void()> onAction) {
                                 // Calls onAction for every action, whatever it holds, and returns
                                 // the harness's subscription result.
                                 return h.store->observeActions([onAction](const auto&) { onAction(); });
                               }});
    // Dismissal only counts, so the tests can check whether the view asked to close.
    view = std::make_unique<OnboardingView>(recording, [this] { ++dismissed; });
    view->show();
    view->activateWindow();
    // Key clicks go to the active window, so the test waits until the sheet is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  bool checked() {
    // True once a toolchain result exists and no check is still running; returns whatever waitFor
    // reports.
    return h.waitFor([&] { return h.state().toolchain && !h.state().isCheckingToolchain; });
  }
  template <class W = QWidget>
  W* find(const char* name) { return H::find<W>(view.get(), name); }
  std::string text(const char* name) { return find<QLabel>(name)->text().toStdString(); }
  std::string rowLabel(const char* id) {
    // Check rows are named "onboarding.check.<id>", and their accessible name carries the result
    // text.
    return find(("onboarding.check." + std::string(id)).c_str())->accessibleName().toStdString();
  }
  std::string buttons() {
    std::string names;
    for (const char* name : {"onboarding.back", "onboarding.skip", "onboarding.continue", "onboarding.done"})
      if (shown(find(name))) names += std::string(names.empty() ? "" : " ") + (name + 11);
    return names;
  }
  template <class Case>
  int sentCount() const {
    // Counts recorded actions whose variant holds Case.
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const auto& a) { return std::holds_alternative<Case>(a); }));
  }
};

TEST(OnboardingView, WalksThePagesWithTheKeyboardAgainstAWorkingToolchain) {
  OnboardingSheet sheet;
  sheet.open();
  // Opening the sheet sends exactly one OnAppear.
  EXPECT_EQ(sheet.sentCount<OF::OnAppear>(), 1);
  EXPECT_EQ(sheet.text("onboarding.step"), "Step 1 of 3");
  EXPECT_EQ(sheet.buttons(), "skip continue");

  // Return on the first page acts as Continue and sends NextTapped.
  QTest::keyClick(sheet.view.get(), Qt::Key_Return);
  EXPECT_EQ(sheet.h.state().page, OF::State::Page::requirements);
  EXPECT_EQ(sheet.text("onboarding.step"), "Step 2 of 3");
  EXPECT_EQ(sheet.buttons(), "back skip continue");
  // ASSERT, because the next lines dereference the toolchain result.
  ASSERT_TRUE(sheet.checked());
  EXPECT_FALSE(shown(sheet.find("onboarding.lookingForXcode")));
  std::string developer = *sheet.h.state().toolchain->developerDirectory;
  EXPECT_TRUE(developer.ends_with(".app/Contents/Developer")) << developer;
  EXPECT_EQ(sheet.rowLabel("xcode"), "Xcode selected: passed. " + developer);
  // An rfind at position 0 that returns 0 is a prefix test.
  EXPECT_EQ(sheet.rowLabel("xcodebuild").rfind("xcodebuild works: passed. Xcode ", 0), 0u) << sheet.rowLabel("xcodebuild");
  EXPECT_TRUE(sheet.rowLabel("runtimes").ends_with(" runtime(s) installed")) << sheet.rowLabel("runtimes");
  EXPECT_FALSE(shown(sheet.find("onboarding.xcodeSelectFix")));

  // Checking again keeps the rows while the tools run, with the button off.
  auto* checkAgain = sheet.find<QPushButton>("onboarding.checkAgain");
  // Sends RecheckTapped; the button stays disabled until the check ends.
  QTest::mouseClick(checkAgain, Qt::LeftButton);
  EXPECT_FALSE(checkAgain->isEnabled());
  EXPECT_TRUE(shown(sheet.find("onboarding.check.xcode")));
  EXPECT_FALSE(shown(sheet.find("onboarding.lookingForXcode")));
  ASSERT_TRUE(sheet.checked());
  EXPECT_TRUE(checkAgain->isEnabled());

  QTest::keyClick(sheet.view.get(), Qt::Key_Return);
  EXPECT_EQ(sheet.text("onboarding.step"), "Step 3 of 3");
  EXPECT_EQ(sheet.buttons(), "back done");

  // Back goes back; Return on the last page is Done.
  QTest::mouseClick(sheet.find("onboarding.back"), Qt::LeftButton);
  EXPECT_EQ(sheet.h.state().page, OF::State::Page::requirements);
  QTest::keyClick(sheet.view.get(), Qt::Key_Return);
  // The first Return moves from requirements to the last page, and the second is Done; this gives
  // three NextTapped in all (from pages one, two and this one) and one FinishTapped.
  QTest::keyClick(sheet.view.get(), Qt::Key_Return);
  EXPECT_EQ(sheet.sentCount<OF::FinishTapped>(), 1);
  EXPECT_EQ(sheet.sentCount<OF::RecheckTapped>(), 1);
  EXPECT_EQ(sheet.sentCount<OF::NextTapped>(), 3);
  EXPECT_EQ(sheet.sentCount<OF::BackTapped>(), 1);
  // Finishing does not call the dismiss callback.
  EXPECT_EQ(sheet.dismissed, 0);

  QTest::mouseClick(sheet.find("onboarding.chooseProject"), Qt::LeftButton);
  EXPECT_EQ(sheet.sentCount<OF::AddFirstProjectTapped>(), 1);
}

TEST(OnboardingView, CommandLineToolsFailTheCheckAndOfferTheFixToCopy) {
  OnboardingSheet sheet;
  sheet.fake.setConfig("developerDir", "/Library/Developer/CommandLineTools");
  sheet.fake.fail("xcrun", {"xcodebuild", "-version"},
                  {"xcode-select: error: tool 'xcodebuild' requires Xcode, but active developer directory "
                   "'/Library/Developer/CommandLineTools' is a command line tools instance"});
  sheet.fake.fail("xcrun", {"simctl", "list"}, {"simctl: not available"});
  sheet.open();
  QTest::mouseClick(sheet.find("onboarding.continue"), Qt::LeftButton);
  ASSERT_TRUE(sheet.checked());

  EXPECT_EQ(sheet.rowLabel("xcode"), "Xcode selected: failed. /Library/Developer/CommandLineTools");
  EXPECT_EQ(sheet.text("onboarding.check.xcodebuild.detail"),
            "xcode-select: error: tool 'xcodebuild' requires Xcode, but active developer directory "
            "'/Library/Developer/CommandLineTools' is a command line tools instance");
  EXPECT_EQ(sheet.text("onboarding.check.runtimes.detail"),
            "None found. Install one in Xcode ▸ Settings ▸ Components to run on a simulator.");
  EXPECT_EQ(sheet.find<QLabel>("onboarding.check.xcode.detail")->textFormat(), Qt::PlainText);
  ASSERT_TRUE(shown(sheet.find("onboarding.xcodeSelectFix")));
  EXPECT_EQ(sheet.text("onboarding.fixCommand"), "sudo xcode-select -s /Applications/Xcode.app/Contents/Developer");

  QGuiApplication::clipboard()->setText("something else");
  QTest::mouseClick(sheet.find("onboarding.copyCommand"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "sudo xcode-select -s /Applications/Xcode.app/Contents/Developer");

  // Failed rows hold nothing up: Skip is still there and only asks to close.
  QTest::mouseClick(sheet.find("onboarding.skip"), Qt::LeftButton);
  EXPECT_EQ(sheet.dismissed, 1);
  EXPECT_EQ(sheet.h.state().page, OF::State::Page::requirements);
}

}  // namespace
}  // namespace corvale
