#pragma once

#include "presenters/DestinationPickerPresenter.h"
#include "views/ProjectStore.h"

#include <QFrame>
#include <QPushButton>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvale {

class DestinationRow;
class ElidedLabel;

// The full-width "Run destination" button and the popover listing None, My Mac, devices and simulators.
class DestinationPickerView : public QPushButton {
  Q_OBJECT

 public:
  explicit DestinationPickerView(ProjectStore store, QWidget* parent = nullptr);

  // The popover; open while the view's own flag says so.
  QFrame* popover() const { return m_popover; }
  bool showingSimulatorList() const { return m_showingSimulatorList; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void renderLabel(const DestinationPickerPresenter::Label& label);
  void renderRows(const std::vector<DestinationPickerPresenter::Row>& rows);
  void openPopover();

  ProjectStore m_store;
  bool m_showingSimulatorList = false;
  QLabel* m_symbol;
  ElidedLabel* m_text;
  QFrame* m_popover;
  QVBoxLayout* m_rowsLayout;
  std::vector<DestinationRow*> m_rows;
};

}  // namespace corvale
