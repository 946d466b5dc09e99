/*
 * Builds one project's detail pane: header, status row, then a vertical splitter with the issues
 * list above a log pane whose header button flips the store's isLogExpanded. Store slices drive
 * the layout, the console text and the window title, and layOut creates or deletes the console as
 * the flag changes. showEvent and hideEvent mark the view's time on screen, sending OnAppear and
 * ViewDisappeared and emitting onScreenChanged once per change, and the destructor runs the same
 * goodbye. projectDetailPane pairs the view with a ProjectToolbar that holds the store only while
 * the view reports being on screen.
 */
#include "views/ProjectDetailView.h"

#include "presenters/ProjectDetailPresenter.h"
#include "presenters/Palette.h"
#include "presenters/ProjectToolbarPresenter.h"
#include "views/Binding.h"
#include "views/Colours.h"
#include "views/IssuesListView.h"
#include "views/LogConsoleView.h"
#include "views/ProjectHeaderView.h"
#include "views/ProjectToolbar.h"
#include "views/QtText.h"
#include "views/ResetConfirmationDialog.h"
#include "views/StatusRowView.h"
#include "views/Symbols.h"
#include "views/VersionSheet.h"

#include <QFrame>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace corvale {

namespace {

// A sunken horizontal line with no parent; it is owned by whatever layout it is added to.
QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// "Build Log": the whole row is one flat button that opens and closes the console.
QPushButton* makeLogHeader(const ProjectStore& store, QWidget* owner) {
  auto* button = new QPushButton;
  button->setObjectName("logHeader");
  button->setFlat(true);
  button->setAutoFillBackground(true);
  button->setBackgroundRole(QPalette::Window);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(6);
  auto* chevron = new QLabel;
  chevron->setObjectName("logHeaderChevron");
  auto* title = new QLabel(qtext(ProjectToolbarPresenter::logTitle));
  QFont medium = title->font();
  medium.setPointSizeF(medium.pointSizeF() * 0.9);
  medium.setWeight(QFont::Medium);
  title->setFont(medium);
  auto* progress = new QProgressBar;
  progress->setObjectName("logHeaderProgress");
  // A 0–0 range makes QProgressBar show a busy indicator instead of a fill level.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedSize(40, 8);
  auto* hint = new QLabel;
  hint->setObjectName("logHeaderHint");
  QFont small = hint->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  hint->setFont(small);
  Colours::tag(hint, ColourName::tertiary);
  row->addWidget(chevron);
  row->addWidget(title);
  row->addSpacing(2);
  row->addWidget(progress);
  row->addStretch(1);
  row->addWidget(hint);
  // The labels let mouse events pass through, so a click anywhere on the row reaches the button
  // and toggles the log.
  for (QWidget* child : {static_cast<QWidget*>(chevron), static_cast<QWidget*>(title), static_cast<QWidget*>(progress),
                         static_cast<QWidget*>(hint)})
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The labels sit in a layout inside the button, so the button is given at least the height that
  // row asks for.
  button->setMinimumHeight(row->sizeHint().height());

  // Reads the current flag at click time and sends its opposite; if find() returns null, the click
  // sends nothing.
  QObject::connect(button, &QPushButton::clicked, owner, [store] {
    if (const auto* state = store.find()) store.send(ProjectFeature::SetLogExpanded{!state->isLogExpanded});
  });
  bindSlice(button, store, &ProjectToolbarPresenter::logHeader,
            [chevron, progress, hint](const ProjectToolbarPresenter::LogHeader& header) {
              Symbols::set(chevron, header.chevronSymbol, "secondary", 10);
              progress->setVisible(header.showsProgress);
              // Without a hint the label is only hidden, and its old text stays until the next
              // hint arrives.
              hint->setVisible(header.hint.has_value());
              if (header.hint) hint->setText(qtext(*header.hint));
            });
  return button;
}

}  // namespace

ProjectDetailView::ProjectDetailView(ProjectStore store, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_projectID(m_store.state().id()) {
  setObjectName("projectDetail");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_header = new ProjectHeaderView(m_store);
  column->addWidget(m_header);
  column->addWidget(divider());
  column->addWidget(new StatusRowView(m_store));
  column->addWidget(divider());

  m_issues = new IssuesListView(m_store);
  m_issues->setMinimumHeight(120);
  m_logHeader = makeLogHeader(m_store, this);

  // One split for both layouts: collapsed, the log pane shrinks to its header and the handle stays put.
  m_logPane = new QWidget;
  auto* logColumn = new QVBoxLayout(m_logPane);
  logColumn->setContentsMargins(0, 0, 0, 0);
  logColumn->setSpacing(0);
  m_collapsedDivider = divider();
  m_expandedDivider = divider();
  logColumn->addWidget(m_collapsedDivider);
  logColumn->addWidget(m_logHeader);
  logColumn->addWidget(m_expandedDivider);
  m_split = new QSplitter(Qt::Vertical);
  m_split->setObjectName("detailSplit");
  m_split->setChildrenCollapsible(false);
  m_split->addWidget(m_issues);
  m_split->addWidget(m_logPane);
  // Extra height goes to the issues list, and the log pane keeps its own size as the window grows.
  m_split->setStretchFactor(0, 1);
  m_split->setStretchFactor(1, 0);
  column->addWidget(m_split, 1);

  m_expanded = !m_store.state().isLogExpanded;  // forces the first layout
  bindSlice(this, m_store, [](const ProjectFeature::State& s) { return s.isLogExpanded; },
            [this](bool expanded) { layOut(expanded); });
  bindSlice(this, m_store, [](const ProjectFeature::State& s) { return s.logTail; },
            [this](const std::string& text) {
              // While collapsed there is no console, so log updates are dropped; layOut fills a
              // new console from the current logTail when the log opens.
              if (m_console) m_console->setText(text);
            });
  bindSlice(this, m_store, [](const ProjectFeature::State& s) { return std::pair(s.project.name, s.project.path); },
            [this](const std::pair<std::string, std::string>& title) {
              setWindowTitle(windowTitleText(qtext(title.first)));
              setProperty("subtitle", qtext(title.second));
              // Qt has no window subtitle: the path follows the name, as the title bar shows them together.
              m_title = windowTitleText(qtext(title.first) + QString::fromUtf8(" \u2014 ") + qtext(title.second));
              // Off screen only m_title is stored; showEvent applies it when the view appears.
              if (m_onScreen) showTitle();
              // The signal carries the plain name and path, not the combined title built above.
              emit titleChanged(qtext(title.first), qtext(title.second));
            });

  // Both are parented to this view and no pointer is kept; Qt deletes them along with the view.
  new ResetConfirmationDialog(m_store, this);
  new VersionSheet(m_store, this);
}

// If hideEvent already ran, disappear returns at once, so ViewDisappeared is sent only once.
ProjectDetailView::~ProjectDetailView() { disappear(); }

void ProjectDetailView::layOut(bool expanded) {
  // Repeated values do nothing; the constructor sets m_expanded to the opposite value so the first
  // call always lays out.
  if (expanded == m_expanded) return;
  m_expanded = expanded;
  m_collapsedDivider->setVisible(!expanded);
  m_expandedDivider->setVisible(expanded);
  // The console is no part of the collapsed layout: it goes with its filter, and opening the log makes a new one.
  if (expanded) {
    m_console = new LogConsoleView(m_store.state().logTail);
    m_console->setMinimumHeight(140);
    static_cast<QVBoxLayout*>(m_logPane->layout())->addWidget(m_console, 1);
  } else {
    // Deleting the console also takes it out of the log pane's layout.
    delete m_console;
    m_console = nullptr;
  }
  // Collapsed, the pane is capped at the header's height plus 2 pixels, so the splitter cannot
  // make it taller.
  m_logPane->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : m_logHeader->sizeHint().height() + 2);
  m_split->handle(1)->setEnabled(expanded);
  m_split->setHandleWidth(expanded ? 5 : 0);
  // With the splitter 800 pixels high this asks for {200, 600}; at 400 high it asks for {200,
  // 300}, because 300 is the log's floor.
  if (expanded) m_split->setSizes({200, std::max(300, m_split->height() - 200)});
}

void ProjectDetailView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shows sent by the window system are ignored, and m_onScreen keeps a second show from sending
  // OnAppear again.
  if (event->spontaneous() || m_onScreen) return;
  m_onScreen = true;
  // Saves the window's own title so hideEvent can put it back.
  m_windowTitleBefore = window()->windowTitle();
  showTitle();
  m_store.send(ProjectFeature::OnAppear{});
  emit onScreenChanged(true);
}

void ProjectDetailView::showTitle() {
  // Changes the title only when the view sits inside another window and that window's title
  // differs.
  if (window() != this && window()->windowTitle() != m_title) window()->setWindowTitle(m_title);
}

void ProjectDetailView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous() || !m_onScreen) return;
  // Only here, not while being deleted, when the window may be going too.
  if (window() != this && window()->windowTitle() == m_title) window()->setWindowTitle(m_windowTitleBefore);
  disappear();
}

void ProjectDetailView::disappear() {
  if (!m_onScreen) return;
  m_onScreen = false;
  // The store is checked first, because this also runs from the destructor.
  if (m_store.exists()) m_store.send(ProjectFeature::ViewDisappeared{});
  emit onScreenChanged(false);
}

ProjectPane projectDetailPane(const ProjectStore& store, QWidget* parent) {
  auto* detail = new ProjectDetailView(store, parent);
  auto* toolbar = new ProjectToolbar;
  QObject::connect(detail, &ProjectDetailView::onScreenChanged, toolbar, [toolbar, store](bool onScreen) {
    // On screen the toolbar gets this project's store; off screen it gets nullopt, which drops its
    // observation and hides its controls.
    toolbar->setProject(onScreen ? std::optional<ProjectStore>(store) : std::nullopt);
  });
  // The window may call setBuildingPaused after the toolbar is gone; the QPointer turns that call
  // into nothing.
  QPointer<ProjectToolbar> guarded(toolbar);
  return ProjectPane{detail, toolbar, [guarded](bool paused) {
                       if (guarded) guarded->setBuildingPaused(paused);
                     }};
}

}  // namespace corvale
