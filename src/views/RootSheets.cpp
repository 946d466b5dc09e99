#include "views/RootSheets.h"

#include "views/OnboardingView.h"
#include "views/UpdateView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace corvale {

namespace {

// A sheet's dialog. Escape closes it like the title bar's close button, unless the sheet has no cancel button:
// onboarding must not be completed, and the launch check started, by a stray Escape.
class SheetDialog final : public QDialog {
 public:
  SheetDialog(QWidget* content, const char* name, bool escapeCloses, QWidget* parent)
      : QDialog(parent), m_escapeCloses(escapeCloses) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);  // the content's width and height range
    layout->addWidget(content);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!m_escapeCloses && event->matches(QKeySequence::Cancel)) return;
    QDialog::keyPressEvent(event);
  }

 private:
  bool m_escapeCloses;
};

}  // namespace

SheetFactory rootSheets(Workspace workspace) {
  return [workspace](AppFeature::ActiveSheet sheet, const RootStore& root, std::function<void()> dismiss,
                     QWidget* parent) -> QDialog* {
    switch (sheet) {
      case AppFeature::ActiveSheet::onboarding:
        return new SheetDialog(new OnboardingView(onboardingStore(root), std::move(dismiss)), "onboardingSheet", false,
                               parent);
      case AppFeature::ActiveSheet::update:
        return new SheetDialog(new UpdateView(updateStore(root), workspace, std::move(dismiss)), "updateSheet", true,
                               parent);
    }
    return nullptr;
  };
}

}  // namespace corvale
