/*
 * Shows the symbol, title, description and add-project button that fill the window when there is
 * no detail to show. Only the description follows the store, through a binding on whether any
 * projects exist. The add button sends AddProjectTapped to the root store.
 */
#include "views/EmptyStateView.h"

#include "presenters/EmptyStatePresenter.h"
#include "presenters/Palette.h"
#include "views/Binding.h"
#include "views/Colours.h"
#include "views/QtText.h"
#include "views/Symbols.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

EmptyStateView::EmptyStateView(RootStore store, QWidget* parent) : QWidget(parent) {
  setObjectName("emptyState");
  // The symbol, title and button are built once from the texts for "no projects". The description
  // alone is set later, by the binding.
  const EmptyStatePresentation texts = EmptyStatePresentation::make(false);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();

  auto* symbol = new QLabel(this);
  symbol->setObjectName("emptyStateSymbol");
  Symbols::set(symbol, texts.symbol, "secondary", 44);
  symbol->setAlignment(Qt::AlignCenter);
  layout->addWidget(symbol);
  layout->addSpacing(8);

  auto* title = new QLabel(QString::fromStdString(texts.title), this);
  title->setObjectName("emptyStateTitle");
  QFont large = title->font();
  large.setPointSizeF(large.pointSizeF() * 1.5);
  large.setBold(true);
  title->setFont(large);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);

  m_description = new QLabel(this);
  m_description->setObjectName("emptyStateDescription");
  m_description->setAlignment(Qt::AlignCenter);
  m_description->setWordWrap(true);
  Colours::tag(m_description, "secondary");
  layout->addWidget(m_description);
  layout->addSpacing(12);

  auto* add = new QPushButton(actionText(texts.buttonTitle), this);
  add->setObjectName("emptyStateAddProject");
  Symbols::set(add, texts.buttonSymbol, ColourName::white, 14);
  // Applying the prominent style after the symbol gives the button a white icon on the accent
  // fill.
  Colours::prominent(add);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(add);
  row->addStretch();
  layout->addLayout(row);
  layout->addStretch();

  // The store is captured by value, so the button's handler does not depend on any member of this
  // view.
  connect(add, &QPushButton::clicked, this, [store] { store.send(AppFeature::AddProjectTapped{}); });
  // The presentation changes only when projects go from none to some or back again, and this
  // rewrites the description.
  bindSlice(this, store, [](const AppFeature::State& state) { return EmptyStatePresentation::make(!state.projects.empty()); },
            [this](const EmptyStatePresentation& presentation) {
              m_description->setText(QString::fromStdString(presentation.description));
            });
}

}  // namespace corvale
