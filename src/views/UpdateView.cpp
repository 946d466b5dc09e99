/*
 * Builds the update sheet. Four content blocks (checking, an offer with release notes, a failure
 * with Try Again, and up to date) sit above a footer with the automatic-check box and Close, Skip
 * This Version, Later and Download. Every widget is built once in the constructor. render, driven
 * by bindSlice from the update store, shows the block matching the presentation, fills in its
 * texts, rebuilds the note rows when the list changes, and switches Close for the three offer
 * buttons. Dismissal always goes through onDismiss; Skip and Try Again become store actions.
 */
#include "views/UpdateView.h"

#include "support/AppInfo.h"
#include "views/Binding.h"
#include "views/ButtonStyle.h"
#include "views/Colours.h"
#include "views/QtText.h"
#include "views/SheetLayout.h"
#include "views/Symbols.h"
#include "views/TextStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace corvale {

namespace {

// A vertical layout set on the widget with no margins, so blocks nest flush inside the sheet.
QVBoxLayout* stack(QWidget* widget, int spacing) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// A symbol beside a headline, both in one colour.
QWidget* symbolHeadline(const SymbolMark& mark, const char* text, const char* name) {
  auto* row = new QWidget;
  row->setObjectName(name);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* icon = new QLabel;
  Symbols::set(icon, mark.symbol, mark.colour, 16);
  layout->addWidget(icon);
  layout->addWidget(styledLabel(text, TextStyle::headline, TextWeight::semibold, mark.colour.c_str(), false));
  layout->addStretch(1);
  return row;
}

}  // namespace

UpdateView::UpdateView(UpdateStore store, Workspace workspace, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_workspace(std::move(workspace)), m_onDismiss(std::move(onDismiss)) {
  setObjectName("update");
  // The height may vary between 220 and 520; the width is fixed below.
  setMinimumHeight(220);
  setMaximumHeight(520);
  resize(440, 300);

  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(20, 20, 20, 20);
  contentLayout->setSpacing(16);
  contentLayout->addWidget(m_checking = makeChecking());
  contentLayout->addWidget(m_available = makeAvailable());
  contentLayout->addWidget(m_failure = makeFailure());
  contentLayout->addWidget(m_upToDate = makeUpToDate());
  contentLayout->addStretch(1);
  QWidget* footer = makeFooter();
  SheetLayout::frame(this, content, footer);
  // Where the system font runs wider than the Mac's, the footer's checkbox and its three buttons for an offer
  // still fit side by side.
  auto* row = footer->layout();
  // This must run after makeFooter has fitted each button to its title, so the widths read here
  // are final. Close is left out because it never shows with the offer buttons. With margins of
  // 12+12, a 150 px checkbox, spacing 8 and buttons of 120, 60 and 90, the row needs 24+150+32+270
  // = 476, so the sheet is 476 wide, not 440.
  int offerRow = row->contentsMargins().left() + row->contentsMargins().right() + m_automatic->sizeHint().width() +
                 4 * row->spacing() + m_skip->width() + m_later->width() + m_download->width();
  setFixedWidth(std::max(440, offerRow));

  // Escape is the cancel button (Later with an offer, Close without); Return downloads an offer.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // WindowShortcut makes Escape work from any focused child in the sheet's window.
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] { m_onDismiss(); });
  SheetLayout::onReturn(this, [this] {
    // Without an offer, Download is hidden and Return does nothing.
    if (m_download->isVisibleTo(this)) m_download->click();
  });

  bindSlice(
      this, m_store,
      [](const UpdateFeature::State& state) {
        // The slice given to render is built from the checking flag, any offer, the error message,
        // the automatic setting and the running version.
        return UpdateSheetPresenter::present(state.isChecking, state.available, state.errorMessage,
                                             state.automaticChecks.get(), AppInfo::version());
      },
      [this](const UpdateSheetPresentation& shown) { render(shown); });
}

QWidget* UpdateView::makeChecking() {
  auto* row = new QWidget;
  row->setObjectName("update.checking");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(SheetLayout::spinner(), 0, Qt::AlignVCenter);
  layout->addWidget(
      styledLabel(UpdateSheetPresenter::checkingText, TextStyle::headline, TextWeight::semibold, "", false));
  layout->addStretch(1);
  return row;
}

QWidget* UpdateView::makeAvailable() {
  auto* block = new QWidget;
  block->setObjectName("update.available");
  auto* layout = stack(block, 14);
  auto* header = new QWidget;
  auto* headerLayout = stack(header, 4);
  // The headline and detail start empty; render fills them from the presentation.
  m_headline = styledLabel({}, TextStyle::title3, TextWeight::semibold);
  m_headline->setObjectName("update.headline");
  m_detailLine = styledLabel({}, TextStyle::subheadline, TextWeight::regular, "secondary");
  m_detailLine->setObjectName("update.detailLine");
  headerLayout->addWidget(m_headline);
  headerLayout->addWidget(m_detailLine);
  layout->addWidget(header);

  m_notes = new QWidget;
  m_notes->setObjectName("update.releaseNotes");
  auto* notesLayout = stack(m_notes, 6);
  notesLayout->addWidget(styledLabel(UpdateSheetPresenter::whatsNew, TextStyle::headline));
  // Holds one row per release note; render clears and rebuilds it.
  m_noteRows = new QVBoxLayout;
  m_noteRows->setSpacing(6);
  notesLayout->addLayout(m_noteRows);
  layout->addWidget(m_notes);

  layout->addWidget(
      styledLabel(UpdateSheetPresenter::browserCaption, TextStyle::caption, TextWeight::regular, "secondary"));
  return block;
}

QWidget* UpdateView::makeFailure() {
  auto* block = new QWidget;
  block->setObjectName("update.failure");
  auto* layout = stack(block, 8);
  layout->addWidget(
      symbolHeadline(UpdateSheetPresenter::failureMark(), UpdateSheetPresenter::failureTitle, "update.failureTitle"));
  m_failureMessage = styledLabel({}, TextStyle::callout, TextWeight::regular, "secondary");
  m_failureMessage->setObjectName("update.failureMessage");
  layout->addWidget(m_failureMessage);
  auto* tryAgain = new QPushButton(actionText("Try Again"));
  tryAgain->setObjectName("update.tryAgain");
  // It is not an auto-default button, so focusing it does not make Return press it.
  tryAgain->setAutoDefault(false);
  connect(tryAgain, &QPushButton::clicked, this, [this] { m_store.send(UpdateFeature::CheckTapped{}); });
  auto* row = new QHBoxLayout;
  row->addWidget(tryAgain);
  row->addStretch(1);
  layout->addLayout(row);
  return block;
}

QWidget* UpdateView::makeUpToDate() {
  auto* block = new QWidget;
  block->setObjectName("update.upToDate");
  auto* layout = stack(block, 8);
  layout->addWidget(
      symbolHeadline(UpdateSheetPresenter::upToDateMark(), UpdateSheetPresenter::upToDateTitle, "update.upToDateTitle"));
  m_upToDateDetail = styledLabel({}, TextStyle::callout, TextWeight::regular, "secondary");
  m_upToDateDetail->setObjectName("update.upToDateDetail");
  layout->addWidget(m_upToDateDetail);
  return block;
}

QWidget* UpdateView::makeFooter() {
  m_automatic = new QCheckBox(actionText("Check automatically"));
  m_automatic->setObjectName("update.checkAutomatically");
  applyTextStyle(m_automatic, TextStyle::caption);  // a small control
  m_automatic->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(m_automatic, &QCheckBox::clicked, this,
          [this](bool checked) { m_store.send(UpdateFeature::AutomaticChecksToggled{checked}); });
  QWidget* footer = SheetLayout::footer(m_automatic);
  m_close = SheetLayout::footerButton(footer, "Close", "update.close");
  m_skip = SheetLayout::footerButton(footer, "Skip This Version", "update.skip");
  m_later = SheetLayout::footerButton(footer, "Later", "update.later");
  m_download = SheetLayout::footerButton(footer, "Download", "update.download");
  m_download->setDefault(true);
  Colours::prominent(m_download);
  for (auto* b : {m_close, m_skip, m_later, m_download}) ButtonStyle::fitToTitle(b);
  connect(m_close, &QPushButton::clicked, this, [this] { m_onDismiss(); });
  // Close and Later only dismiss; neither sends an action to the store.
  connect(m_later, &QPushButton::clicked, this, [this] { m_onDismiss(); });
  // Skip sends SkipTapped and does not dismiss here; what the sheet shows next comes from the
  // resulting state.
  connect(m_skip, &QPushButton::clicked, this, [this] { m_store.send(UpdateFeature::SkipTapped{}); });
  connect(m_download, &QPushButton::clicked, this, [this] { download(); });
  return footer;
}

void UpdateView::download() {
  // The offer stays in the state; the sheet only closes.
  if (!m_downloadURL.empty()) m_workspace.openURL(m_downloadURL);
  m_onDismiss();
}

void UpdateView::render(const UpdateSheetPresentation& shown) {
  setVisibleIfChanged(m_checking, shown.content == UpdateSheetContent::checking);
  setVisibleIfChanged(m_available, shown.content == UpdateSheetContent::available);
  setVisibleIfChanged(m_failure, shown.content == UpdateSheetContent::failed);
  setVisibleIfChanged(m_upToDate, shown.content == UpdateSheetContent::upToDate);

  setTextIfChanged(m_headline, qtext(shown.headline));
  setTextIfChanged(m_detailLine, qtext(shown.detailLine));
  // Rows are rebuilt only when the list differs from the last one built, so unchanged notes keep
  // their widgets.
  if (shown.releaseNotes != m_shownNotes) {
    // takeAt(0) returns null once the layout is empty, which ends the loop. Row widgets go through
    // deleteLater, so they are destroyed from the event loop, not inside this call.
    while (auto* item = m_noteRows->takeAt(0)) {
      if (auto* widget = item->widget()) widget->deleteLater();
      delete item;
    }
    for (std::size_t i = 0; i < shown.releaseNotes.size(); ++i) {
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(6);
      line->addWidget(styledLabel("•", TextStyle::callout, TextWeight::regular, "secondary", false), 0, Qt::AlignTop);
      auto* note = styledLabel(qtext(shown.releaseNotes[i]), TextStyle::callout);
      // Each note is named by its index, in list order: update.note.0, update.note.1 and so on.
      note->setObjectName(qtext("update.note." + std::to_string(i)));
      line->addWidget(note, 1);
      m_noteRows->addWidget(row);
    }
    m_shownNotes = shown.releaseNotes;
  }
  // The What's New heading and its rows hide together when there are no notes.
  setVisibleIfChanged(m_notes, !shown.releaseNotes.empty());
  setTextIfChanged(m_failureMessage, qtext(shown.failureMessage));
  setTextIfChanged(m_upToDateDetail, qtext(shown.upToDateDetail));

  if (m_automatic->isChecked() != shown.automaticChecks) {
    QSignalBlocker block(m_automatic);
    m_automatic->setChecked(shown.automaticChecks);
  }
  // Close shows without an offer, and Skip, Later and Download show with one, so the footer has
  // either one button or three.
  setVisibleIfChanged(m_close, !shown.offersUpdate);
  setVisibleIfChanged(m_skip, shown.offersUpdate);
  setVisibleIfChanged(m_later, shown.offersUpdate);
  setVisibleIfChanged(m_download, shown.offersUpdate);
  // This is stored on every render, so download() opens the address of the offer currently shown.
  m_downloadURL = shown.downloadURL;
}

}  // namespace corvale
