/*
 * Builds a plain sheet dialog that shows the sheet case's raw value as text, with a Close button.
 */
#include "views/SheetHost.h"

#include "views/QtText.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

QDialog* placeholderSheet(AppFeature::ActiveSheet sheet, const RootStore&, std::function<void()> dismiss,
                          QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName("sheet");
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(QString::fromUtf8(rawValue(sheet).data(), static_cast<qsizetype>(rawValue(sheet).size())), dialog));
  auto* close = new QPushButton(actionText("Close"), dialog);
  close->setObjectName("sheetClose");
  layout->addWidget(close);
  // Close only calls dismiss; the dialog stays open until the window closes it when activeSheet
  // clears.
  QObject::connect(close, &QPushButton::clicked, dialog, [dismiss] { dismiss(); });
  return dialog;
}

}  // namespace corvale
