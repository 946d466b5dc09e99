/*
 * Builds the storage settings tab once from the given paths: each folder's title sits beside a
 * link showing its path, with a caption below. Clicking a link asks the workspace to reveal that
 * folder, and a second section has a button that opens the support mail address through the
 * workspace. Nothing here watches state, so the paths stay as they were at construction.
 */
#include "views/StorageSettingsTab.h"

#include "presenters/StorageSettingsPresenter.h"
#include "support/AppInfo.h"
#include "views/PathLinkButton.h"
#include "views/QtText.h"
#include "views/SettingsForm.h"
#include "views/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

StorageSettingsTab::StorageSettingsTab(const Paths& paths, Workspace workspace, QWidget* parent)
    : QWidget(parent), m_workspace(std::move(workspace)) {
  auto* form = new SettingsForm;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);

  auto* folders = form->addSection({}, StorageSettingsPresenter::footer);
  // One line per folder, in the order the presenter gives.
  for (const auto& row : StorageSettingsPresenter::folders(paths)) {
    auto* value = new QWidget;
    auto* stack = new QVBoxLayout(value);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* link = new PathLinkButton(QString::fromStdString(row.path));
    link->setObjectName(QString::fromStdString("storageSettings.reveal." + row.id));
    link->setToolTip(StorageSettingsPresenter::revealHelp);
    // The path is captured by value, so the link reveals the folder it shows.
    connect(link, &QPushButton::clicked, this, [this, path = row.path] { m_workspace.revealFile(path); });
    auto* caption = SettingsForm::plainLabel(QString::fromStdString(row.caption), "secondary", true);
    caption->setAlignment(Qt::AlignRight);
    applyTextStyle(caption, TextStyle::caption);
    stack->addWidget(link);
    stack->addWidget(caption);
    auto* line = new QWidget;
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = SettingsForm::plainLabel(QString::fromStdString(row.title));
    // Aligned to the top so the title stays level with the link when the caption wraps.
    lineLayout->addWidget(title, 0, Qt::AlignTop);
    // Stretch 1 gives the link and caption all width the title leaves.
    lineLayout->addWidget(value, 1);
    folders->addWidget(line);
  }

  auto* support = form->addSection();
  auto* contact = new QPushButton(actionText(StorageSettingsPresenter::contactSupport));
  contact->setObjectName("storageSettings.contactSupport");
  // Opens the support mail link through the workspace.
  connect(contact, &QPushButton::clicked, this, [this] { m_workspace.openURL(AppInfo::supportMailURL()); });
  auto* row = new QHBoxLayout;
  row->addWidget(contact);
  row->addStretch(1);
  support->addLayout(row);
  form->finish();
}

}  // namespace corvale
