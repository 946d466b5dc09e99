#pragma once

#include "features/OnboardingFeature.h"
#include "presenters/OnboardingPresenter.h"
#include "views/ViewStore.h"

#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace corvale {

using OnboardingStore = ViewStore<OnboardingFeature::State, OnboardingFeature::Action>;

// The first-run sheet's content: welcome, the toolchain check, and adding a first project. Everything it shows
// comes from the onboarding state; Skip calls onDismiss, every other control sends one action.
class OnboardingView final : public QWidget {
 public:
  OnboardingView(OnboardingStore store, std::function<void()> onDismiss, QWidget* parent = nullptr);
  // The ideal size; the sheet may be resized between the minimum and maximum heights.
  QSize sizeHint() const override { return {minimumWidth(), 470}; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct CheckRowWidgets {
    QWidget* row;
    QLabel* symbol;
    QLabel* title;
    QLabel* detail;
  };

  QWidget* makeWelcomePage();
  QWidget* makeRequirementsPage();
  QWidget* makeAddProjectPage();
  QWidget* makeFooter();
  void render(const OnboardingPresentation& shown);
  void pressDefault();

  OnboardingStore m_store;
  std::function<void()> m_onDismiss;

  QStackedWidget* m_pages = nullptr;
  QWidget* m_progressRow = nullptr;
  QWidget* m_checkRows = nullptr;
  std::vector<CheckRowWidgets> m_checks;
  QWidget* m_fix = nullptr;
  QPushButton* m_checkAgain = nullptr;

  QLabel* m_step = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_skip = nullptr;
  QPushButton* m_continue = nullptr;
  QPushButton* m_done = nullptr;
};

}  // namespace corvale
