/*
 * Edits the simulator memory settings: a reduce checkbox and one keep checkbox per service
 * category, each with a caption. Clicks write through SimulatorSettingsPresenter into the shared
 * SlimSettings; bindShared calls render on each value, which re-presents it and sets the boxes.
 * Only clicked is connected, so boxes set by code never write back.
 */
#include "views/SimulatorSettingsTab.h"

#include "presenters/SimulatorSettingsPresenter.h"
#include "views/QtText.h"
#include "views/SettingsForm.h"
#include "views/SharedBinding.h"
#include "views/TextStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvale {

namespace {

// Leaves an unchanged box alone; otherwise signals are blocked while it is set.
void setChecked(QCheckBox* box, bool checked) {
  if (box->isChecked() == checked) return;
  QSignalBlocker block(box);
  box->setChecked(checked);
}

}  // namespace

SimulatorSettingsTab::SimulatorSettingsTab(Shared<SlimSettings> settings, QWidget* parent)
    : QWidget(parent), m_settings(std::move(settings)) {
  auto* form = new SettingsForm;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);

  // The first presentation fixes which categories get boxes and their order; they are not rebuilt
  // later.
  auto shown = SimulatorSettingsPresenter::present(m_settings.get());
  auto* first = form->addSection({}, SimulatorSettingsPresenter::reduceFooter);
  m_reduce = new QCheckBox(actionText(SimulatorSettingsPresenter::reduceTitle));
  m_reduce->setObjectName("simulatorSettings.reduce");
  first->addWidget(m_reduce);
  connect(m_reduce, &QCheckBox::clicked, this,
          [this](bool checked) { SimulatorSettingsPresenter::setEnabled(m_settings, checked); });

  auto* keep = form->addSection(SimulatorSettingsPresenter::keepHeader);
  for (const auto& row : shown.categories) {
    auto* box = new QCheckBox(actionText(row.name));
    box->setObjectName(QString::fromStdString("simulatorSettings.keep." + row.id));
    auto* caption = SettingsForm::plainLabel(QString::fromStdString(row.caption), "secondary", true);
    caption->setObjectName(QString::fromStdString("simulatorSettings.caption." + row.id));
    applyTextStyle(caption, TextStyle::caption);
    // A 24 px indent lines the caption up under the checkbox's text.
    caption->setContentsMargins(24, 0, 0, 0);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    stack->addWidget(box);
    stack->addWidget(caption);
    keep->addLayout(stack);
    connect(box, &QCheckBox::clicked, this, [this, id = row.id](bool checked) {
      SimulatorSettingsPresenter::setKept(m_settings, id, checked);
    });
    // Kept in the presentation's order, so render can pair boxes and categories by index.
    m_categories.emplace_back(row.id, box);
  }
  form->finish();
  bindShared(this, m_settings, [this](const SlimSettings& value) { render(value); });
}

void SimulatorSettingsTab::render(const SlimSettings& settings) {
  auto shown = SimulatorSettingsPresenter::present(settings);
  setChecked(m_reduce, shown.isEnabled);
  // Pairs by index and stops at the shorter list, e.g. 4 boxes and 5 rows update 4 boxes.
  for (std::size_t i = 0; i < m_categories.size() && i < shown.categories.size(); ++i)
    setChecked(m_categories[i].second, shown.categories[i].isOn);
}

}  // namespace corvale
