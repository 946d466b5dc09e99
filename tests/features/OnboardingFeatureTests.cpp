#include "features/OnboardingFeature.h"
#include "support/TestStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace corvale {
namespace {

using OF = OnboardingFeature;
using Page = OF::State::Page;

// A test container whose toolchain check waits at a gate and answers `answers` in turn.
struct OnboardingHarness {
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  std::shared_ptr<std::atomic<int>> checks = std::make_shared<std::atomic<int>>(0);
  Dependencies deps = Dependencies::test();

  std::unique_ptr<TestStore<OF>> store(OF::State initial) {
    return std::make_unique<TestStore<OF>>(std::move(initial), OF(deps), clock);
  }
  OF::State state() { return OF::State::make(*deps.shared); }

  std::shared_ptr<TestGate> answer(std::vector<Toolchain> answers) {
    auto gate = std::make_shared<TestGate>(clock->parking());
    auto shared = std::make_shared<std::vector<Toolchain>>(std::move(answers));
    deps.xcodeClient.toolchain = [gate, shared, checks = checks](std::stop_token token) {
      int call = (*checks)++;
      gate->wait(token);
      return shared->at(static_cast<std::size_t>(call));
    };
    return gate;
  }
};

Toolchain usable() { return Toolchain{"/Applications/Xcode.app/Contents/Developer", "Xcode 16.0", 3, std::nullopt}; }
Toolchain missing() { return Toolchain{std::nullopt, std::nullopt, std::nullopt, "xcrun could not run xcodebuild at all."}; }

TEST(OnboardingFeature, PagesMoveWithinTheirBoundsAndRawValuesOutsideNameNoPage) {
  OnboardingHarness h;
  auto store = h.store(h.state());
  store->send(OF::BackTapped{});
  store->send(OF::NextTapped{}, [](auto& s) { s.page = Page::requirements; });
  store->send(OF::NextTapped{}, [](auto& s) { s.page = Page::addProject; });
  store->send(OF::NextTapped{});
  store->send(OF::BackTapped{}, [](auto& s) { s.page = Page::requirements; });
  store->send(OF::BackTapped{}, [](auto& s) { s.page = Page::welcome; });
  store->send(OF::BackTapped{});

  EXPECT_EQ(OF::State::pageWithRawValue(-1), std::nullopt);
  EXPECT_EQ(OF::State::pageWithRawValue(0), Page::welcome);
  EXPECT_EQ(OF::State::pageWithRawValue(2), Page::addProject);
  EXPECT_EQ(OF::State::pageWithRawValue(3), std::nullopt);
}

TEST(OnboardingFeature, AppearingChecksOnceAndKeepsTheResultWhateverThePage) {
  OnboardingHarness h;
  auto gate = h.answer({missing()});
  auto store = h.store(h.state());
  store->send(OF::OnAppear{}, [](auto& s) { s.isCheckingToolchain = true; });
  store->send(OF::OnAppear{});  // already checking
  store->send(OF::NextTapped{}, [](auto& s) { s.page = Page::requirements; });
  gate->open();
  store->receive(OF::ToolchainChecked{missing()}, [](auto& s) {
    s.isCheckingToolchain = false;
    s.toolchain = missing();
  });
  store->send(OF::OnAppear{});  // a result is known
  store->finish();
  EXPECT_EQ(h.checks->load(), 1);
}

TEST(OnboardingFeature, RecheckKeepsTheOldResultUntilTheNewOneArrives) {
  OnboardingHarness h;
  auto gate = h.answer({usable()});
  auto initial = h.state();
  initial.toolchain = missing();
  auto store = h.store(initial);
  store->send(OF::RecheckTapped{}, [](auto& s) { s.isCheckingToolchain = true; });
  store->send(OF::RecheckTapped{});
  store->settle();
  EXPECT_EQ(h.checks->load(), 1);
  gate->open();
  store->receive(OF::ToolchainChecked{usable()}, [](auto& s) {
    s.isCheckingToolchain = false;
    s.toolchain = usable();
  });
}

TEST(OnboardingFeature, FinishingAndAddingAProjectReportToTheRootAndChangeNothing) {
  OnboardingHarness h;
  h.deps.defaults->set("corvale.hasCompletedOnboarding", true);
  auto initial = h.state();
  EXPECT_TRUE(initial.hasCompleted.get());
  initial.page = Page::addProject;
  initial.toolchain = usable();
  auto store = h.store(initial);
  store->send(OF::FinishTapped{});
  store->receive(OF::DelegateAction{OF::Delegate::finished});
  store->send(OF::AddFirstProjectTapped{});
  store->receive(OF::DelegateAction{OF::Delegate::addProjectRequested});
}

TEST(OnboardingFeature, NotCompletedWhenTheKeyIsMissing) {
  OnboardingHarness h;
  EXPECT_FALSE(h.state().hasCompleted.get());
}

}  // namespace
}  // namespace corvale
