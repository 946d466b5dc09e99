/*
 * Shows the project's version-editing dialog: a project name, fields for the marketing version and
 * build number, a note, and Cancel and Save. Field edits and Save go to the project store as
 * actions. One binding copies the sheet's slice back into the widgets, and another opens or closes
 * the dialog as the state's editing flag changes. Save never closes the dialog directly; it closes
 * when the state stops editing, and m_closingForState tells that close apart from the user's.
 */
#include "views/VersionSheet.h"

#include "presenters/ProjectToolbarPresenter.h"
#include "views/Binding.h"
#include "views/Colours.h"
#include "views/QtText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvale {

using Presenter = ProjectToolbarPresenter;

namespace {

void renderField(QLineEdit* field, const std::string& text) {
  QString value = qtext(text);
  // Skipping equal text keeps the cursor in place. setText would move it to the end each time a
  // typed value comes back unchanged from the state.
  if (field->text() == value) return;
  QSignalBlocker blocker(field);
  field->setText(value);
}

}  // namespace

VersionSheet::VersionSheet(ProjectStore store, QWidget* parent) : QDialog(parent), m_store(std::move(store)) {
  setObjectName("versionSheet");
  setWindowModality(Qt::WindowModal);
  setWindowTitle(qtext(Presenter::versionTitle));
  setFixedWidth(360);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);

  auto* title = new QLabel(qtext(Presenter::versionTitle));
  QFont headline = title->font();
  headline.setBold(true);
  title->setFont(headline);
  column->addWidget(title);
  m_projectName = new QLabel;
  m_projectName->setObjectName("versionProjectName");
  m_projectName->setTextFormat(Qt::PlainText);
  Colours::tag(m_projectName, "secondary");
  column->addWidget(m_projectName);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  m_marketing = new QLineEdit;
  m_marketing->setObjectName("marketingVersionField");
  m_marketing->setPlaceholderText(qtext(Presenter::marketingVersionPlaceholder));
  m_marketing->setFixedWidth(140);
  m_build = new QLineEdit;
  m_build->setObjectName("buildNumberField");
  m_build->setPlaceholderText(qtext(Presenter::buildNumberPlaceholder));
  m_build->setFixedWidth(140);
  grid->addWidget(new QLabel(qtext(Presenter::marketingVersionLabel)), 0, 0);
  grid->addWidget(m_marketing, 0, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel(qtext(Presenter::buildNumberLabel)), 1, 0);
  grid->addWidget(m_build, 1, 1, Qt::AlignLeft);
  grid->setColumnStretch(2, 1);
  column->addLayout(grid);

  auto* note = new QLabel(qtext(Presenter::versionNote));
  note->setWordWrap(true);
  QFont caption = note->font();
  caption.setPointSizeF(caption.pointSizeF() * 0.9);
  note->setFont(caption);
  Colours::tag(note, "secondary");
  column->addWidget(note);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(actionText(Presenter::cancelTitle));
  cancel->setObjectName("versionCancel");
  // Cancel is kept from becoming the default when focused, so Return still reaches Save, the
  // default button.
  cancel->setAutoDefault(false);
  auto* save = new QPushButton(actionText(Presenter::saveTitle));
  save->setObjectName("versionSave");
  save->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  column->addLayout(buttons);

  // textEdited fires only for user edits, so text set by renderField is not sent back to the
  // store.
  connect(m_marketing, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_store.send(ProjectFeature::MarketingVersionChanged{stdtext(text)});
  });
  connect(m_build, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_store.send(ProjectFeature::BuildNumberChanged{stdtext(text)});
  });
  connect(save, &QPushButton::clicked, this, [this] { m_store.send(ProjectFeature::SaveVersionTapped{}); });
  // Cancel, Escape and the close button all reject; only a close the state asked for sends nothing.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, [this] {
    // finished fires both for reject and for done(), so this sees every close.
    if (!m_closingForState) m_store.send(ProjectFeature::CancelVersionEdit{});
  });

  bindSlice(this, m_store, &Presenter::versionSheet, [this](const Presenter::VersionSheet& sheet) {
    if (m_projectName->text() != qtext(sheet.projectName)) m_projectName->setText(qtext(sheet.projectName));
    renderField(m_marketing, sheet.marketingVersion);
    renderField(m_build, sheet.buildNumber);
  });
  bindSlice(this, m_store, [](const ProjectFeature::State& s) { return s.isEditingVersion; }, [this](bool editing) {
    // Focus is set before open() so the marketing field has it when the dialog appears; open()
    // returns at once because the dialog is window-modal.
    if (editing && !isVisible()) {
      m_marketing->setFocus();
      open();
    } else if (!editing && isVisible()) {
      // The flag is set around done() because finished is emitted inside that call. Clearing it
      // afterwards means later closes by the user still send CancelVersionEdit.
      m_closingForState = true;
      done(QDialog::Accepted);
      m_closingForState = false;
    }
  });
}

}  // namespace corvale
