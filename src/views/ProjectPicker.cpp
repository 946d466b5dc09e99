/*
 * The live picker opens a non-modal Qt file dialog that chooses folders, with multiple selection
 * turned on in its item views. When the dialog finishes, the callback gets the selected paths, or
 * an empty list if the dialog was not accepted, and the dialog deletes itself on close.
 */
#include "views/ProjectPicker.h"

#include <QAbstractItemView>
#include <QFileDialog>

namespace corvale {

ProjectPicker ProjectPicker::live() {
  return ProjectPicker{[](QWidget* parent, Picked picked) {
    auto* dialog = new QFileDialog(parent, "Choose .xcodeproj / .xcworkspace files, or folders to scan for projects.");
    dialog->setObjectName("addProjectsPanel");
    // The dialog has a parent but is deleted when closed, so no caller has to free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog: the platform ones pick a single folder.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setLabelText(QFileDialog::Accept, "Add");
    // The dialog's list and tree views allow extended selection, so several folders can be picked
    // at once.
    for (auto* view : dialog->findChildren<QAbstractItemView*>())
      view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, picked](int result) {
      std::vector<std::string> paths;
      // Any result other than Accepted leaves the list empty, and the callback still runs once.
      if (result == QDialog::Accepted)
        for (const QString& path : dialog->selectedFiles()) paths.push_back(path.toStdString());
      picked(std::move(paths));
    });
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
  }};
}

}  // namespace corvale
