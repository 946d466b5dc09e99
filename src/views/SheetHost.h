#pragma once

// The seam where the sheets plug into the main window. The window asks the factory for a dialog whenever
// activeSheet becomes set (or changes case), opens it window-modal, and closes it itself when the root clears
// activeSheet. `dismiss` sends sheetDismissed; a sheet's Close or Later button calls it, and the window sends the
// same action when the user closes the dialog (Escape, the title bar); never when the state closed it.
//   env.sheet = [](AppFeature::ActiveSheet sheet, const RootStore& root, std::function<void()> dismiss,
//                  QWidget* parent) -> QDialog* { ... };

#include "views/RootStore.h"

#include <QDialog>
#include <functional>

namespace corvale {

using SheetFactory = std::function<QDialog*(AppFeature::ActiveSheet sheet, const RootStore& root,
                                            std::function<void()> dismiss, QWidget* parent)>;

// Until the sheet views exist: the sheet's name and a Close button.
QDialog* placeholderSheet(AppFeature::ActiveSheet sheet, const RootStore& root, std::function<void()> dismiss,
                          QWidget* parent);

}  // namespace corvale
