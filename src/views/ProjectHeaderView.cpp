/*
 * Builds the two header rows and keeps them in step with the presenter's Header slice. render
 * rewrites the scheme and configuration pickers, the Attach check and Refresh's enabled state only
 * where they differ, with signals blocked. User input runs the other way: activated and clicked
 * handlers send one action each, and the pickers send the chosen item's tag rather than its title.
 */
#include "views/ProjectHeaderView.h"

#include "views/Binding.h"
#include "views/DestinationPickerView.h"
#include "views/QtText.h"
#include "views/SimulatorControlsView.h"
#include "views/Symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvale {

using Presenter = ProjectDetailPresenter;

namespace {

// Items are replaced only when they differ, and the selection is written without signals: a re-render never
// reads as the user's choice.
void renderPicker(QComboBox* box, const Presenter::Picker& picker) {
  QSignalBlocker blocker(box);
  // Items match only if the counts are equal and every title and tag pair matches in order; the
  // loop stops at the first mismatch.
  bool same = box->count() == static_cast<int>(picker.items.size());
  for (int i = 0; same && i < box->count(); ++i)
    same = box->itemText(i) == qtext(picker.items[static_cast<std::size_t>(i)].title) &&
           box->itemData(i).toString() == qtext(picker.items[static_cast<std::size_t>(i)].tag);
  if (!same) {
    box->clear();
    for (const auto& item : picker.items) box->addItem(qtext(item.title), qtext(item.tag));
  }
  // If the selected tag is not among the items, findData gives -1, and setting that index leaves
  // the box with no selection.
  int index = box->findData(qtext(picker.selectedTag));
  if (box->currentIndex() != index) box->setCurrentIndex(index);
}

}  // namespace

ProjectHeaderView::ProjectHeaderView(ProjectStore store, QWidget* parent) : QWidget(parent), m_store(std::move(store)) {
  setObjectName("projectHeader");
  auto* block = new QVBoxLayout(this);
  block->setContentsMargins(12, 12, 12, 12);
  block->setSpacing(8);

  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  auto* schemeLabel = new QLabel(qtext(Presenter::schemeLabel));
  m_scheme = new QComboBox;
  m_scheme->setObjectName("schemePicker");
  m_scheme->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The buddy makes the label's shortcut move focus to the scheme picker.
  schemeLabel->setBuddy(m_scheme);
  m_configuration = new QComboBox;
  m_configuration->setObjectName("configurationPicker");
  // The configuration box grows to fit its longest item, while the scheme picker takes the row's
  // stretch.
  m_configuration->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_attach = new QCheckBox(actionText(Presenter::attachTitle));
  m_attach->setObjectName("attachToggle");
  m_attach->setToolTip(qtext(Presenter::attachHelp));
  m_refresh = new QToolButton;
  m_refresh->setObjectName("refreshButton");
  m_refresh->setAutoRaise(true);
  m_refresh->setToolTip(qtext(Presenter::refreshHelp));
  m_refresh->setAccessibleName(qtext(Presenter::refreshTitle));
  Symbols::set(m_refresh, Presenter::refreshSymbol, "", 14);
  first->addWidget(schemeLabel);
  first->addWidget(m_scheme, 1);
  first->addWidget(m_configuration);
  first->addWidget(m_attach);
  first->addWidget(m_refresh);
  block->addLayout(first);

  auto* second = new QHBoxLayout;
  second->setSpacing(8);
  m_destination = new DestinationPickerView(m_store);
  second->addWidget(m_destination, 1);
  second->addWidget(new SimulatorControlsView(m_store));
  block->addLayout(second);

  // activated fires only on the user's choice, not on setCurrentIndex, so render never sends
  // SchemeSelected; the item's tag is what goes to the store.
  connect(m_scheme, &QComboBox::activated, this, [this](int index) {
    m_store.send(ProjectFeature::SchemeSelected{stdtext(m_scheme->itemData(index).toString())});
  });
  connect(m_configuration, &QComboBox::activated, this, [this](int index) {
    m_store.send(ProjectFeature::ConfigurationSelected{stdtext(m_configuration->itemData(index).toString())});
  });
  // clicked comes only from the user, so setChecked in render sends no AttachToggled even before
  // the blocker.
  connect(m_attach, &QCheckBox::clicked, this, [this](bool checked) {
    m_store.send(ProjectFeature::AttachToggled{checked});
  });
  connect(m_refresh, &QToolButton::clicked, this, [this] { m_store.send(ProjectFeature::RefreshMetadataTapped{}); });

  bindSlice(this, m_store, &Presenter::header, [this](const Presenter::Header& header) { render(header); });
}

void ProjectHeaderView::render(const Presenter::Header& header) {
  renderPicker(m_scheme, header.scheme);
  renderPicker(m_configuration, header.configuration);
  if (m_attach->isChecked() != header.attachChecked) {
    // Blocks the box's signals so a programmatic check change cannot look like the user's toggle.
    QSignalBlocker blocker(m_attach);
    m_attach->setChecked(header.attachChecked);
  }
  if (m_refresh->isEnabled() != header.refreshEnabled) m_refresh->setEnabled(header.refreshEnabled);
}

}  // namespace corvale
