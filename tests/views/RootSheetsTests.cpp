#include "views/AppView.h"
#include "views/RootSheets.h"

#include "support/RootFixture.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::child;

// The main window presenting the real sheets; the root's answer to sheetDismissed (clearing the sheet) is
// played by the fake store, everything else is only recorded.
struct RootSheetsTest : ::testing::Test {
  testing::RootFixture fixture;
  std::vector<std::string> opened;
  std::unique_ptr<AppView> view;

  RootSheetsTest() {
    fixture.store.setReduce([](AppFeature::State& state, const AppFeature::Action& action) {
      if (std::holds_alternative<AppFeature::SheetDismissed>(action)) state.activeSheet.reset();
    });
    AppView::Environment env;
    env.workspace = Workspace{[this](const std::string& url) { opened.push_back(url); }, [](const std::string&) {}};
    env.picker = ProjectPicker{[](QWidget*, ProjectPicker::Picked) {}};
    env.physicalMemory = [] { return 16ull << 30; };
    env.sheet = rootSheets(env.workspace);
    view = std::make_unique<AppView>(fixture.root, env);
    view->show();
  }
  void present(AppFeature::ActiveSheet sheet) {
    fixture.store.change([&](AppFeature::State& state) { state.activeSheet = sheet; });
  }
  template <class T>
  int count() {
    return static_cast<int>(std::count_if(fixture.sent().begin(), fixture.sent().end(),
                                          [](const auto& action) { return std::holds_alternative<T>(action); }));
  }
  // How many child actions of case T, wrapped in the root's Wrapper case, were sent.
  template <class Wrapper, class T>
  int countInner() {
    return static_cast<int>(std::count_if(fixture.sent().begin(), fixture.sent().end(), [](const auto& action) {
      auto* wrapped = std::get_if<Wrapper>(&action);
      return wrapped && std::holds_alternative<T>(wrapped->action);
    }));
  }
  template <class T>
  int updatesSent() { return countInner<AppFeature::UpdatesAction, T>(); }
  template <class T>
  int onboardingSent() { return countInner<AppFeature::OnboardingAction, T>(); }
};

TEST_F(RootSheetsTest, UpdateSheetIsWindowModalAndClosesOnlyThroughTheRoot) {
  fixture.store.change([](AppFeature::State& state) {
    state.updates.available = UpdateManifest{"99.1", "1", "https://corvale.example.com/Corvale.zip"};
  });
  present(AppFeature::ActiveSheet::update);
  QDialog* sheet = view->sheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->objectName(), "updateSheet");
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(sheet->isVisible());

  // Skip goes to the update feature; the sheet stays until the root closes it.
  child<QPushButton>(sheet, "update.skip")->click();
  EXPECT_EQ(updatesSent<UpdateFeature::SkipTapped>(), 1);
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 0);
  EXPECT_EQ(view->sheet(), sheet);

  // Download: the browser, then one dismissal, and the dialog goes because the state changed.
  child<QPushButton>(sheet, "update.download")->click();
  EXPECT_EQ(opened, std::vector<std::string>{"https://corvale.example.com/Corvale.zip"});
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 1);
  EXPECT_EQ(view->sheet(), nullptr);

  // Escape closes it like Later: once.
  present(AppFeature::ActiveSheet::update);
  QTest::keyClick(view->sheet(), Qt::Key_Escape);
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 2);
  EXPECT_EQ(view->sheet(), nullptr);
}

TEST_F(RootSheetsTest, OnboardingSheetIgnoresEscapeButClosesFromTheTitleBar) {
  present(AppFeature::ActiveSheet::onboarding);
  QDialog* sheet = view->sheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->objectName(), "onboardingSheet");
  EXPECT_EQ(onboardingSent<OnboardingFeature::OnAppear>(), 1);

  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 0);

  child<QPushButton>(sheet, "onboarding.continue")->click();
  EXPECT_EQ(onboardingSent<OnboardingFeature::NextTapped>(), 1);

  sheet->close();
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 1);
  EXPECT_EQ(view->sheet(), nullptr);

  // Skip asks for the same dismissal.
  present(AppFeature::ActiveSheet::onboarding);
  child<QPushButton>(view->sheet(), "onboarding.skip")->click();
  EXPECT_EQ(count<AppFeature::SheetDismissed>(), 2);
  EXPECT_EQ(view->sheet(), nullptr);
}

}  // namespace
}  // namespace corvale
