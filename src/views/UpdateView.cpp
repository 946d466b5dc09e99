#include "views/UpdateView.h"

#include "support/AppInfo.h"
#include "views/Binding.h"
#include "views/ButtonStyle.h"
#include "views/Colours.h"
#include "views/Symbols.h"
#include "views/TextStyle.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace corvale {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* plain(const QString& text, TextStyle style, TextWeight weight = TextWeight::regular, const char* colour = "",
              bool wraps = true) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wraps);
  applyTextStyle(label, style, weight);
  if (*colour) Colours::tag(label, colour);
  return label;
}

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
  layout->addWidget(plain(text, TextStyle::headline, TextWeight::semibold, mark.colour.c_str(), false));
  layout->addStretch(1);
  return row;
}

void setText(QLabel* label, const std::string& text) {
  QString value = qs(text);
  if (label->text() != value) label->setText(value);
}

void showIfChanged(QWidget* widget, bool visible) {
  if (widget->isVisibleTo(widget->parentWidget()) != visible) widget->setVisible(visible);
}

}  // namespace

UpdateView::UpdateView(UpdateStore store, Workspace workspace, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_workspace(std::move(workspace)), m_onDismiss(std::move(onDismiss)) {
  setObjectName("update");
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
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);

  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Sunken);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(scroll, 1);
  layout->addWidget(divider);
  QWidget* footer = makeFooter();
  layout->addWidget(footer);
  // Where the system font runs wider than the Mac's, the footer's checkbox and its three buttons for an offer
  // still fit side by side.
  auto* row = footer->layout();
  int offerRow = row->contentsMargins().left() + row->contentsMargins().right() + m_automatic->sizeHint().width() +
                 4 * row->spacing() + m_skip->width() + m_later->width() + m_download->width();
  setFixedWidth(std::max(440, offerRow));

  // Escape is the cancel button (Later with an offer, Close without); Return downloads an offer.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] { m_onDismiss(); });
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
      if (m_download->isVisibleTo(this)) m_download->click();
    });
  }

  bindSlice(
      this, m_store,
      [](const UpdateFeature::State& state) {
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
  auto* spinner = new QProgressBar;
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(48, 8);
  layout->addWidget(spinner, 0, Qt::AlignVCenter);
  layout->addWidget(plain(UpdateSheetPresenter::checkingText, TextStyle::headline, TextWeight::semibold, "", false));
  layout->addStretch(1);
  return row;
}

QWidget* UpdateView::makeAvailable() {
  auto* block = new QWidget;
  block->setObjectName("update.available");
  auto* layout = stack(block, 14);
  auto* header = new QWidget;
  auto* headerLayout = stack(header, 4);
  m_headline = plain({}, TextStyle::title3, TextWeight::semibold);
  m_headline->setObjectName("update.headline");
  m_detailLine = plain({}, TextStyle::subheadline, TextWeight::regular, "secondary");
  m_detailLine->setObjectName("update.detailLine");
  headerLayout->addWidget(m_headline);
  headerLayout->addWidget(m_detailLine);
  layout->addWidget(header);

  m_notes = new QWidget;
  m_notes->setObjectName("update.releaseNotes");
  auto* notesLayout = stack(m_notes, 6);
  notesLayout->addWidget(plain(UpdateSheetPresenter::whatsNew, TextStyle::headline));
  m_noteRows = new QVBoxLayout;
  m_noteRows->setSpacing(6);
  notesLayout->addLayout(m_noteRows);
  layout->addWidget(m_notes);

  layout->addWidget(plain(UpdateSheetPresenter::browserCaption, TextStyle::caption, TextWeight::regular, "secondary"));
  return block;
}

QWidget* UpdateView::makeFailure() {
  auto* block = new QWidget;
  block->setObjectName("update.failure");
  auto* layout = stack(block, 8);
  layout->addWidget(
      symbolHeadline(UpdateSheetPresenter::failureMark(), UpdateSheetPresenter::failureTitle, "update.failureTitle"));
  m_failureMessage = plain({}, TextStyle::callout, TextWeight::regular, "secondary");
  m_failureMessage->setObjectName("update.failureMessage");
  layout->addWidget(m_failureMessage);
  auto* tryAgain = new QPushButton("Try Again");
  tryAgain->setObjectName("update.tryAgain");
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
  m_upToDateDetail = plain({}, TextStyle::callout, TextWeight::regular, "secondary");
  m_upToDateDetail->setObjectName("update.upToDateDetail");
  layout->addWidget(m_upToDateDetail);
  return block;
}

QWidget* UpdateView::makeFooter() {
  auto* footer = new QWidget;
  auto* layout = new QHBoxLayout(footer);
  layout->setContentsMargins(20, 14, 20, 14);
  layout->setSpacing(10);
  m_automatic = new QCheckBox("Check automatically");
  m_automatic->setObjectName("update.checkAutomatically");
  applyTextStyle(m_automatic, TextStyle::caption);  // a small control
  connect(m_automatic, &QCheckBox::clicked, this,
          [this](bool checked) { m_store.send(UpdateFeature::AutomaticChecksToggled{checked}); });
  layout->addWidget(m_automatic);
  layout->addStretch(1);
  auto button = [&](const char* title, const char* name) {
    auto* b = new QPushButton(title);
    b->setObjectName(name);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
  };
  m_close = button("Close", "update.close");
  m_skip = button("Skip This Version", "update.skip");
  m_later = button("Later", "update.later");
  m_download = button("Download", "update.download");
  m_download->setDefault(true);
  ButtonStyle::prominent(m_download);
  for (auto* b : {m_close, m_skip, m_later, m_download}) ButtonStyle::fitToTitle(b);
  m_automatic->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(m_close, &QPushButton::clicked, this, [this] { m_onDismiss(); });
  connect(m_later, &QPushButton::clicked, this, [this] { m_onDismiss(); });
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
  showIfChanged(m_checking, shown.content == UpdateSheetContent::checking);
  showIfChanged(m_available, shown.content == UpdateSheetContent::available);
  showIfChanged(m_failure, shown.content == UpdateSheetContent::failed);
  showIfChanged(m_upToDate, shown.content == UpdateSheetContent::upToDate);

  setText(m_headline, shown.headline);
  setText(m_detailLine, shown.detailLine);
  if (shown.releaseNotes != m_shownNotes) {
    while (auto* item = m_noteRows->takeAt(0)) {
      if (auto* widget = item->widget()) widget->deleteLater();
      delete item;
    }
    for (std::size_t i = 0; i < shown.releaseNotes.size(); ++i) {
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(6);
      line->addWidget(plain("•", TextStyle::callout, TextWeight::regular, "secondary", false), 0, Qt::AlignTop);
      auto* note = plain(qs(shown.releaseNotes[i]), TextStyle::callout);
      note->setObjectName(qs("update.note." + std::to_string(i)));
      line->addWidget(note, 1);
      m_noteRows->addWidget(row);
    }
    m_shownNotes = shown.releaseNotes;
  }
  showIfChanged(m_notes, !shown.releaseNotes.empty());
  setText(m_failureMessage, shown.failureMessage);
  setText(m_upToDateDetail, shown.upToDateDetail);

  if (m_automatic->isChecked() != shown.automaticChecks) {
    QSignalBlocker block(m_automatic);
    m_automatic->setChecked(shown.automaticChecks);
  }
  showIfChanged(m_close, !shown.offersUpdate);
  showIfChanged(m_skip, shown.offersUpdate);
  showIfChanged(m_later, shown.offersUpdate);
  showIfChanged(m_download, shown.offersUpdate);
  m_downloadURL = shown.downloadURL;
}

}  // namespace corvale
