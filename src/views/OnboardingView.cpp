/*
 * Runs a three-page onboarding sheet: welcome, requirements and add project, in a stacked widget
 * above a footer. The footer holds a step caption and Back, Skip, Continue and Done buttons. Each
 * page is built once from presenter output for fixed inputs. Later, the bound presentation is
 * recomputed from store state, and render applies it with change checks: it sets the current page,
 * the requirements page's progress row, check rows, fix panel and Check Again button, and the
 * footer. Buttons send store actions, except Skip, which calls the dismiss callback. A
 * non-spontaneous show sends OnAppear.
 */
#include "views/OnboardingView.h"

#include "views/Binding.h"
#include "views/Colours.h"
#include "views/QtText.h"
#include "views/SheetLayout.h"
#include "views/Symbols.h"
#include "views/TextStyle.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvale {

namespace {

QLabel* symbolLabel(const std::string& symbol, const char* colour, int size) {
  auto* label = new QLabel;
  Symbols::set(label, symbol, colour, size);
  // The empty accessible name marks the symbol as decoration, so a screen reader skips it.
  label->setAccessibleName({});
  return label;
}

QWidget* pageHeader(const OnboardingHeader& header) {
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(symbolLabel(header.symbol, "accent", 32));
  layout->addWidget(styledLabel(qtext(header.title), TextStyle::title2, TextWeight::semibold));
  layout->addWidget(styledLabel(qtext(header.subtitle), TextStyle::callout, TextWeight::regular, "secondary"));
  return block;
}

QWidget* featureRow(const OnboardingFeatureRow& row) {
  auto* widget = new QWidget;
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* symbol = symbolLabel(row.symbol, "accent", 18);
  // A fixed column width keeps the row titles aligned whatever each symbol's drawn width is.
  symbol->setFixedWidth(20);
  layout->addWidget(symbol, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  text->addWidget(styledLabel(qtext(row.title), TextStyle::callout, TextWeight::medium));
  text->addWidget(styledLabel(qtext(row.detail), TextStyle::callout, TextWeight::regular, "secondary"));
  layout->addLayout(text, 1);
  return widget;
}

QWidget* featureRows(const std::vector<OnboardingFeatureRow>& rows) {
  auto* block = new QWidget;
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  for (const auto& row : rows) layout->addWidget(featureRow(row));
  return block;
}

QVBoxLayout* pageColumn(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(18);
  return layout;
}

}  // namespace

OnboardingView::OnboardingView(OnboardingStore store, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_onDismiss(std::move(onDismiss)) {
  setObjectName("onboarding");
  // The width is fixed at 520. The height may range from 420 to 640 and starts at 470.
  setFixedWidth(520);
  setMinimumHeight(420);
  setMaximumHeight(640);
  resize(520, 470);

  m_pages = new QStackedWidget;
  // The order of these pages must match the indices 0, 1 and 2 passed to present in the make
  // functions and the shown.page that render selects.
  m_pages->addWidget(makeWelcomePage());
  m_pages->addWidget(makeRequirementsPage());
  m_pages->addWidget(makeAddProjectPage());
  SheetLayout::frame(this, m_pages, makeFooter());

  // Return presses the page's main button wherever the focus is. (Escape is the sheet dialog's: it does nothing.)
  SheetLayout::onReturn(this, [this] { pressDefault(); });

  bindSlice(
      this, m_store,
      [](const OnboardingFeature::State& state) {
        // The page enum is cast to the stacked widget's index, so its values must follow the page
        // order above.
        return OnboardingPresenter::present(static_cast<int>(state.page), state.isCheckingToolchain, state.toolchain,
                                            platformCommandKey());
      },
      [this](const OnboardingPresentation& shown) { render(shown); });
}

QWidget* OnboardingView::makeWelcomePage() {
  // The welcome page is built from page 0 with no check running and no toolchain. Only its header
  // and feature rows are used.
  auto shown = OnboardingPresenter::present(0, false, std::nullopt, platformCommandKey());
  auto* page = new QWidget;
  auto* column = pageColumn(page);
  column->addWidget(pageHeader(shown.header));
  column->addWidget(featureRows(shown.rows));
  column->addStretch(1);
  return page;
}

QWidget* OnboardingView::makeRequirementsPage() {
  // Page 1 with an empty Toolchain supplies the header and the list of checks. One widget set is
  // made per check, and render fills them by position, so this count bounds how many checks can
  // ever show.
  auto shown = OnboardingPresenter::present(1, false, Toolchain{}, platformCommandKey());
  auto* page = new QWidget;
  auto* column = pageColumn(page);
  column->addWidget(pageHeader(shown.header));

  m_progressRow = new QWidget;
  auto* progress = new QHBoxLayout(m_progressRow);
  progress->setContentsMargins(0, 0, 0, 0);
  progress->setSpacing(8);
  progress->addWidget(SheetLayout::spinner(), 0, Qt::AlignVCenter);
  auto* looking =
      styledLabel(OnboardingPresenter::lookingForXcode, TextStyle::body, TextWeight::regular, "secondary", false);
  looking->setObjectName("onboarding.lookingForXcode");
  progress->addWidget(looking);
  progress->addStretch(1);
  column->addWidget(m_progressRow);

  m_checkRows = new QWidget;
  auto* rows = new QVBoxLayout(m_checkRows);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(12);
  for (const auto& check : shown.checks) {
    CheckRowWidgets widgets;
    widgets.row = new QWidget;
    widgets.row->setObjectName(qtext("onboarding.check." + check.id));
    auto* line = new QHBoxLayout(widgets.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    widgets.symbol = new QLabel;
    line->addWidget(widgets.symbol, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    widgets.title = styledLabel(qtext(check.title), TextStyle::callout, TextWeight::medium);
    // The detail starts empty. render sets it from each presentation.
    widgets.detail = styledLabel({}, TextStyle::caption, TextWeight::regular, "secondary");
    widgets.detail->setObjectName(qtext("onboarding.check." + check.id + ".detail"));
    widgets.detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->addWidget(widgets.title);
    text->addWidget(widgets.detail);
    line->addLayout(text, 1);
    rows->addWidget(widgets.row);
    m_checks.push_back(widgets);
  }

  m_fix = new QFrame;
  m_fix->setObjectName("onboarding.xcodeSelectFix");
  m_fix->setAttribute(Qt::WA_StyledBackground);
  // The selector escapes the dot in the object name. The fill's alpha is 31 of 255.
  m_fix->setStyleSheet("#onboarding\\.xcodeSelectFix { background: rgba(255, 149, 0, 31); border-radius: 8px; }");
  auto* fix = new QVBoxLayout(m_fix);
  fix->setContentsMargins(12, 12, 12, 12);
  fix->setSpacing(8);
  fix->addWidget(styledLabel(OnboardingPresenter::fixTitle, TextStyle::headline));
  fix->addWidget(styledLabel(OnboardingPresenter::fixHint, TextStyle::callout, TextWeight::regular, "secondary"));
  auto* commandLine = new QHBoxLayout;
  commandLine->setSpacing(8);
  auto* command = styledLabel(OnboardingPresenter::fixCommand, TextStyle::caption, TextWeight::regular, "", false);
  command->setObjectName("onboarding.fixCommand");
  QFont mono = command->font();
  mono.setFamily("monospace");
  mono.setStyleHint(QFont::Monospace);
  command->setFont(mono);
  command->setTextInteractionFlags(Qt::TextSelectableByMouse);
  command->setMargin(8);
  command->setStyleSheet("background: palette(base); border-radius: 6px;");
  commandLine->addWidget(command, 1);
  auto* copy = new QToolButton;
  copy->setObjectName("onboarding.copyCommand");
  copy->setAccessibleName("Copy command");
  copy->setToolTip("Copy to clipboard");
  copy->setAutoRaise(true);
  Symbols::set(copy, "doc.on.doc", "", 16);
  connect(copy, &QToolButton::clicked, this, [] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is cleared before the command text is set.
    clipboard->clear();
    clipboard->setText(OnboardingPresenter::fixCommand);
  });
  commandLine->addWidget(copy);
  fix->addLayout(commandLine);
  rows->addWidget(m_fix);
  column->addWidget(m_checkRows);

  m_checkAgain = new QPushButton(actionText("Check Again"));
  m_checkAgain->setObjectName("onboarding.checkAgain");
  // With auto-default off, focusing this button does not make it the dialog's default, so Return
  // still reaches pressDefault.
  m_checkAgain->setAutoDefault(false);
  Symbols::set(m_checkAgain, "arrow.clockwise", "", 14);
  connect(m_checkAgain, &QPushButton::clicked, this,
          [this] { m_store.send(OnboardingFeature::RecheckTapped{}); });
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(m_checkAgain);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);
  column->addStretch(1);
  return page;
}

QWidget* OnboardingView::makeAddProjectPage() {
  auto shown = OnboardingPresenter::present(2, false, std::nullopt, platformCommandKey());
  auto* page = new QWidget;
  auto* column = pageColumn(page);
  column->addWidget(pageHeader(shown.header));
  column->addWidget(featureRows(shown.rows));
  auto* choose = new QPushButton(actionText("Choose a Project…"));
  choose->setObjectName("onboarding.chooseProject");
  choose->setAutoDefault(false);
  choose->setMinimumHeight(32);
  Colours::prominent(choose);
  Symbols::set(choose, "plus", "white", 16);  // on the accent fill
  connect(choose, &QPushButton::clicked, this,
          [this] { m_store.send(OnboardingFeature::AddFirstProjectTapped{}); });
  auto* chooseRow = new QHBoxLayout;
  chooseRow->addWidget(choose);
  chooseRow->addStretch(1);
  column->addLayout(chooseRow);
  column->addWidget(styledLabel(qtext(OnboardingPresenter::addMoreCaption(platformCommandKey())), TextStyle::caption,
                          TextWeight::regular, "secondary"));
  column->addStretch(1);
  return page;
}

QWidget* OnboardingView::makeFooter() {
  m_step = styledLabel({}, TextStyle::caption, TextWeight::regular, "secondary", false);
  m_step->setObjectName("onboarding.step");
  QWidget* footer = SheetLayout::footer(m_step);
  m_back = SheetLayout::footerButton(footer, "Back", "onboarding.back");
  m_skip = SheetLayout::footerButton(footer, "Skip", "onboarding.skip");
  m_continue = SheetLayout::footerButton(footer, "Continue", "onboarding.continue");
  m_done = SheetLayout::footerButton(footer, "Done", "onboarding.done");
  Colours::prominent(m_continue);
  Colours::prominent(m_done);
  connect(m_back, &QPushButton::clicked, this, [this] { m_store.send(OnboardingFeature::BackTapped{}); });
  // Skip bypasses the store and calls the dismiss callback directly.
  connect(m_skip, &QPushButton::clicked, this, [this] { m_onDismiss(); });
  connect(m_continue, &QPushButton::clicked, this, [this] { m_store.send(OnboardingFeature::NextTapped{}); });
  connect(m_done, &QPushButton::clicked, this, [this] { m_store.send(OnboardingFeature::FinishTapped{}); });
  return footer;
}

void OnboardingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, such as un-minimising. Only shows that
  // the application starts send OnAppear.
  if (!event->spontaneous()) m_store.send(OnboardingFeature::OnAppear{});
}

void OnboardingView::pressDefault() {
  // isVisibleTo checks visibility relative to this view, so the choice holds even before the sheet
  // itself is on screen. Done wins when shown, otherwise Continue.
  QPushButton* main = m_done->isVisibleTo(this) ? m_done : m_continue;
  main->click();
}

void OnboardingView::render(const OnboardingPresentation& shown) {
  // The page is switched only when it differs from the current one.
  if (m_pages->currentIndex() != shown.page) m_pages->setCurrentIndex(shown.page);

  setVisibleIfChanged(m_progressRow, shown.checkArea == ToolchainCheckArea::progress);
  setVisibleIfChanged(m_checkRows, shown.checkArea == ToolchainCheckArea::rows);
  // The loop stops at the shorter of the two lists, so a longer check list in the presentation is
  // cut to the widgets built.
  for (std::size_t i = 0; i < shown.checks.size() && i < m_checks.size(); ++i) {
    const auto& check = shown.checks[i];
    auto& widgets = m_checks[i];
    Symbols::set(widgets.symbol, check.symbol, check.colour, 16);
    setTextIfChanged(widgets.detail, qtext(check.detail));
    widgets.row->setAccessibleName(qtext(check.accessibilityLabel));
  }
  setVisibleIfChanged(m_fix, shown.showsXcodeSelectFix);
  // The enabled state changes only when it differs.
  if (m_checkAgain->isEnabled() != shown.checkAgainEnabled) m_checkAgain->setEnabled(shown.checkAgainEnabled);

  setTextIfChanged(m_step, qtext(shown.stepCaption));
  setVisibleIfChanged(m_back, shown.showsBack);
  setVisibleIfChanged(m_skip, shown.showsSkip);
  setVisibleIfChanged(m_continue, shown.showsContinue);
  setVisibleIfChanged(m_done, shown.showsDone);
  // One default button at a time, the one on screen, so a dialog's own Return handling agrees with the shortcut.
  if (m_continue->isDefault() != shown.showsContinue) m_continue->setDefault(shown.showsContinue);
  if (m_done->isDefault() != shown.showsDone) m_done->setDefault(shown.showsDone);
}

}  // namespace corvale
