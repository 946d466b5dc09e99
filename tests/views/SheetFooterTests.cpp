// The sheets' footers as a user sees them: every button title drawn whole, the main buttons prominent, and the
// update sheet no wider than its footer needs.
#include "features/OnboardingFeature.h"
#include "features/UpdateFeature.h"
#include "views/ButtonStyle.h"
#include "views/OnboardingView.h"
#include "views/UpdateView.h"

#include "FeatureViewHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::shown;

// Whether the room the button's style leaves for its label, at the button's laid-out size, holds the title.
bool titleFits(QPushButton* button) {
  QStyleOptionButton option = ButtonStyle::styleOption(button);
  QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  int title = button->fontMetrics().horizontalAdvance(button->text());
  if (!button->icon().isNull()) title += button->iconSize().width() + 4;
  return room.width() >= title;
}

bool prominent(QWidget* button) { return button->property("buttonStyle").toString() == "prominent"; }

// The application font at another size for as long as it lives; the sheets size their text from it.
struct AppFontSize {
  QFont saved = QApplication::font();
  explicit AppFontSize(double points) {
    QFont font = saved;
    font.setPointSizeF(points);
    QApplication::setFont(font);
  }
  ~AppFontSize() { QApplication::setFont(saved); }
};

TEST(SheetFooters, UpdateOfferShowsWholeTitlesAndTheSheetWidensOnlyForAWideFont) {
  testing::FeatureViewHarness<UpdateFeature> h;  // makes the application first
  for (double points : {7.0, 0.0}) {  // 0: the platform's own font
    SCOPED_TRACE(points);
    std::optional<AppFontSize> font;
    if (points > 0) font.emplace(points);
    Dependencies deps = Dependencies::test();
    auto state = UpdateFeature::State::make(*deps.shared);
    state.available = UpdateManifest{"1.2.0", "12", "https://corvale.example.com/Corvale-1.2.0.zip", "14.0",
                                     std::vector<std::string>{"Faster."}, "2026-12-01"};
    UpdateView view(h.start(state, UpdateFeature(deps)), Workspace{}, [] {});
    view.show();
    QApplication::processEvents();

    auto* download = h.find<QPushButton>(&view, "update.download");
    EXPECT_TRUE(prominent(download));
    for (const char* name : {"update.skip", "update.later", "update.download"}) {
      auto* button = h.find<QPushButton>(&view, name);
      ASSERT_TRUE(shown(button)) << name;
      EXPECT_TRUE(titleFits(button)) << name << " is " << button->width() << " wide";
    }
    // The checkbox and the three buttons sit side by side inside the footer's margins.
    auto* skip = h.find<QPushButton>(&view, "update.skip");
    auto* automatic = h.find<QCheckBox>(&view, "update.checkAutomatically");
    EXPECT_LE(automatic->mapTo(&view, QPoint(automatic->width(), 0)).x(), skip->mapTo(&view, QPoint(0, 0)).x());
    EXPECT_LE(download->mapTo(&view, QPoint(download->width(), 0)).x(), view.width() - 20);
    if (points > 0) EXPECT_EQ(view.width(), 440);
  }
}

TEST(SheetFooters, OnboardingMainButtonsAreProminentAndEveryTitleIsWhole) {
  using Page = OnboardingFeature::State::Page;
  testing::FeatureViewHarness<OnboardingFeature> h;
  for (Page page : {Page::welcome, Page::requirements, Page::addProject}) {
    SCOPED_TRACE(static_cast<int>(page));
    Dependencies deps = Dependencies::test();
    auto state = OnboardingFeature::State::make(*deps.shared);
    state.page = page;
    state.toolchain = Toolchain{"/Applications/Xcode.app/Contents/Developer", "Xcode 16.4", 3, std::nullopt};
    OnboardingView view(h.start(state, OnboardingFeature(deps)), [] {});
    view.show();
    QApplication::processEvents();

    for (const char* name : {"onboarding.back", "onboarding.skip", "onboarding.continue", "onboarding.done",
                             "onboarding.chooseProject"}) {
      auto* button = h.find<QPushButton>(&view, name);
      if (!shown(button)) continue;
      EXPECT_TRUE(titleFits(button)) << name << " is " << button->width() << " wide";
      bool main = std::string_view(name) == "onboarding.continue" || std::string_view(name) == "onboarding.done" ||
                  std::string_view(name) == "onboarding.chooseProject";
      EXPECT_EQ(prominent(button), main) << name;
    }
    EXPECT_EQ(view.width(), 520);
  }
}

}  // namespace
}  // namespace corvale
