#pragma once

#include "presenters/FootprintPresenter.h"
#include "views/RootStore.h"

#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace corvale {

class ElidedLabel;

// The booted simulators below the projects: their footprints, the reduced-memory mark, the icons of the
// projects that target them, and a header summing the footprints against the Mac's memory. Hidden while no
// simulator is booted. No controls.
class SimulatorFootprintSection final : public QWidget {
 public:
  // `physicalMemory` is read at every drawing of the header.
  SimulatorFootprintSection(RootStore store, std::function<std::uint64_t()> physicalMemory, QWidget* parent = nullptr);

  static std::optional<FootprintSectionPresentation> present(const AppFeature::State& state, std::uint64_t physicalMemory);

 private:
  void render(const std::optional<FootprintSectionPresentation>& section);

  QWidget* m_header = nullptr;
  QLabel* m_summary = nullptr;
  QVBoxLayout* m_rows = nullptr;
  std::vector<QWidget*> m_rowWidgets;
};

}  // namespace corvale
