/*
 * Builds the left pane: a scroll area holding a titled project list and the simulator footprint
 * section, with the add and remove bar fixed below it. SidebarPresenter turns the store's projects
 * and selection into a presentation, and render pushes its rows, selection and remove state into
 * SidebarModel and the list. selectionMade carries the user's selection back to the store as a
 * binding action. m_rendering spans each render so the selection signals render itself causes are
 * not sent back. The list is kept exactly as tall as its rows so only the outer scroll area
 * scrolls, and keyboard moves scroll it by hand.
 */
#include "views/SidebarView.h"

#include "views/Binding.h"
#include "views/Colours.h"
#include "views/QtText.h"
#include "views/SidebarModel.h"
#include "views/SidebarRowDelegate.h"
#include "views/SimulatorFootprintSection.h"
#include "views/Symbols.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvale {

SidebarView::SidebarView(RootStore store, Workspace workspace, std::function<std::uint64_t()> physicalMemory,
                         QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_workspace(std::move(workspace)) {
  setObjectName("sidebar");
  // A shade darker than the detail pane, as a source list is.
  setAutoFillBackground(true);
  QPalette shade = palette();
  // darker(104) divides the colour's value by 1.04, so a window value of 240 becomes about 231.
  shade.setColor(QPalette::Window, shade.color(QPalette::Window).darker(104));
  setPalette(shade);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // One scrolling list: the projects, then the booted simulators right under them; the bar stays below it.
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName("sidebarList");
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport paints nothing itself, so the darker shade set above shows through.
  m_scroll->viewport()->setAutoFillBackground(false);
  // The keyboard belongs to the project list: the pane around it takes no focus, by click or by Tab.
  m_scroll->setFocusPolicy(Qt::NoFocus);
  // Created without a parent; setWidget below reparents it into the scroll area.
  auto* content = new QWidget;
  content->setObjectName("sidebarListContent");
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(0);

  auto* title = new QLabel(SidebarPresenter::sectionTitle, content);
  title->setObjectName("sidebarProjectsTitle");
  QFont bold = title->font();
  // 0.85 of the default size, e.g. 13 pt becomes 11.05 pt.
  bold.setPointSizeF(bold.pointSizeF() * 0.85);
  bold.setBold(true);
  title->setFont(bold);
  title->setContentsMargins(10, 0, 10, 4);
  Colours::tag(title, "secondary");
  column->addWidget(title);

  m_model = new SidebarModel(this);
  m_list = new QListView(content);
  m_list->setObjectName("sidebarProjects");
  m_list->setModel(m_model);
  m_list->setItemDelegate(new SidebarRowDelegate(m_list));
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setFrameShape(QFrame::NoFrame);
  // Uniform row sizes let fitListToRows measure row 0 alone and multiply it by the row count.
  m_list->setUniformItemSizes(true);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list never scrolls on its own: its height is fitted to its rows and the scroll area
  // scrolls instead.
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A fixed vertical policy makes the column layout keep the height fitListToRows sets.
  m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_list->viewport()->setAutoFillBackground(false);
  column->addWidget(m_list);
  // Any change in the row count refits the list's height.
  connect(m_model, &QAbstractItemModel::rowsInserted, this, &SidebarView::fitListToRows);
  connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SidebarView::fitListToRows);
  connect(m_model, &QAbstractItemModel::modelReset, this, &SidebarView::fitListToRows);
  // Fits the still empty list to a height of 0 before any presentation arrives.
  fitListToRows();
  // selectionMade ignores the changes render makes, so only the user's picks reach the store.
  connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionMade(); });
  connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // The list itself never scrolls, so the row the keyboard moved to is brought into view here.
    if (!current.isValid()) return;
    QRect row = m_list->visualRect(current);
    // ensureVisible takes coordinates in the scroll area's content widget, so the row centre is
    // mapped out of the list's viewport.
    QPoint centre = m_list->viewport()->mapTo(m_scroll->widget(), row.center());
    // A vertical margin of half the row keeps the whole row in view: a 24 px row centred at y 100
    // keeps 88 to 112 visible.
    m_scroll->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2);
  });
  connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right click on empty space gives an invalid index with row -1; the menu opens only when
    // idAt returns an id.
    auto id = m_model->idAt(m_list->indexAt(at).row());
    if (!id) return;
    QMenu* menu = makeContextMenu(*id, this);
    // The menu deletes itself once closed, so repeated right clicks do not pile up menus under the
    // view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(at));
  });

  // physicalMemory is handed on here and not used by the view again.
  column->addWidget(new SimulatorFootprintSection(m_store, std::move(physicalMemory), content));
  column->addStretch(1);
  m_scroll->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turns it on; the pane's shade shows through
  // Stretch 1 gives the scroll area all height the bottom bar does not take.
  layout->addWidget(m_scroll, 1);

  auto* bar = new QWidget(this);
  bar->setObjectName("sidebarBottomBar");
  auto* buttons = new QHBoxLayout(bar);
  buttons->setContentsMargins(12, 6, 12, 6);
  buttons->setSpacing(4);
  m_add = new QToolButton(bar);
  m_add->setObjectName("sidebarAdd");
  m_add->setAutoRaise(true);
  m_add->setToolTip(SidebarPresenter::addHelp);
  m_add->setAccessibleName(SidebarPresenter::addHelp);
  Symbols::set(m_add, SidebarPresenter::addSymbol, "", 14);
  m_remove = new QToolButton(bar);
  m_remove->setObjectName("sidebarRemove");
  m_remove->setAutoRaise(true);
  m_remove->setToolTip(SidebarPresenter::removeHelp);
  m_remove->setAccessibleName(SidebarPresenter::removeHelp);
  Symbols::set(m_remove, SidebarPresenter::removeSymbol, "", 14);
  buttons->addWidget(m_add);
  buttons->addWidget(m_remove);
  buttons->addStretch();
  layout->addWidget(bar);
  connect(m_add, &QToolButton::clicked, this, [this] { m_store.send(AppFeature::AddProjectTapped{}); });
  connect(m_remove, &QToolButton::clicked, this, [this] {
    // Acts on the store's selection rather than the list's; with nothing selected no action is
    // sent.
    if (auto selected = m_store.state().selectedProjectID) m_store.send(AppFeature::RemoveProject{*selected});
  });

  // render receives each presentation built from the projects and the selected id.
  bindSlice(this, m_store,
            [](const AppFeature::State& state) { return SidebarPresenter::present(state.projects.elements(), state.selectedProjectID); },
            [this](const SidebarPresentation& presentation) { render(presentation); });
}

// Each action captures the row's id by value, so it acts on the row that was clicked even if the
// selection changes before it is chosen.
QMenu* SidebarView::makeContextMenu(const UUID& id, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("sidebarContextMenu");
  QAction* reveal = menu->addAction(actionText(SidebarPresenter::revealTitle));
  reveal->setObjectName("sidebarReveal");
  QAction* open = menu->addAction(actionText(SidebarPresenter::openInXcodeTitle));
  open->setObjectName("sidebarOpenInXcode");
  menu->addSeparator();
  QAction* remove = menu->addAction(actionText(SidebarPresenter::removeTitle));
  remove->setObjectName("sidebarRemoveProject");
  // The project is looked up when the action fires; if it is no longer in the store nothing is
  // revealed.
  connect(reveal, &QAction::triggered, this, [this, id] {
    // The path as stored when the item is chosen, moved or not.
    if (const auto* project = m_store.state().projects.find(id)) m_workspace.revealFile(project->project.path);
  });
  // projectStore scopes the store to the clicked project, so the action reaches that project even
  // when another is selected.
  connect(open, &QAction::triggered, this,
          [this, id] { projectStore(m_store, id).send(ProjectFeature::OpenInXcodeTapped{}); });
  connect(remove, &QAction::triggered, this, [this, id] { m_store.send(AppFeature::RemoveProject{id}); });
  return menu;
}

void SidebarView::fitListToRows() {
  int rows = m_model->rowCount();
  // With 40 px rows and 3 rows the height is 120; the frame term is 0 because the frame shape is
  // NoFrame. An empty model gives 0 without asking for row 0's size.
  int height = rows == 0 ? 0 : m_list->sizeHintForRow(0) * rows + 2 * m_list->frameWidth();
  // Set only on a change; setFixedHeight sets both the minimum and the maximum, which the Fixed
  // policy needs.
  if (m_list->height() != height || m_list->minimumHeight() != height) m_list->setFixedHeight(height);
}

void SidebarView::render(const SidebarPresentation& presentation) {
  // Set before the model and selection change so the selection signals fired below are ignored by
  // selectionMade.
  m_rendering = true;
  m_model->setRows(presentation.rows);
  QItemSelectionModel* selection = m_list->selectionModel();
  // No selected id, or an id with no row, gives -1 and clears the list's selection.
  int row = presentation.selectedProjectID ? m_model->rowOf(*presentation.selectedProjectID) : -1;
  if (row < 0) {
    if (selection->hasSelection()) selection->clearSelection();
  } else {
    QModelIndex index = m_model->index(row, 0);
    // Selects again only when the row is unselected or others are selected too; ClearAndSelect
    // leaves this row as the only one.
    if (!selection->isSelected(index) || selection->selectedIndexes().size() != 1)
      selection->select(index, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without touching the selection; the currentChanged handler
    // then scrolls the row into view.
    if (selection->currentIndex() != index) selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  }
  if (m_remove->isEnabled() != presentation.canRemove) m_remove->setEnabled(presentation.canRemove);
  m_rendering = false;
}

void SidebarView::selectionMade() {
  // Changes made by render already match the store.
  if (m_rendering) return;
  std::optional<UUID> chosen;
  const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
  // Single selection mode leaves at most one selected index.
  if (!selected.isEmpty()) chosen = m_model->idAt(selected.first().row());
  // Sends nothing when the store already holds this choice, so the store's update does not loop
  // back here.
  if (chosen == m_store.state().selectedProjectID) return;
  m_store.send(AppFeature::BindingAction{AppFeature::Binding::selectedProjectID(chosen)});
}

}  // namespace corvale
