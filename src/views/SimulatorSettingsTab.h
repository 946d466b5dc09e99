#pragma once

#include "models/SlimSettings.h"
#include "runtime/Shared.h"

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;

namespace corvale {

// Memory reduction before Build & Run and the service groups to keep, written straight into the shared settings
// that the project features read when they next prepare a simulator.
class SimulatorSettingsTab final : public QWidget {
 public:
  explicit SimulatorSettingsTab(Shared<SlimSettings> settings, QWidget* parent = nullptr);

 private:
  void render(const SlimSettings& settings);

  Shared<SlimSettings> m_settings;
  QCheckBox* m_reduce = nullptr;
  std::vector<std::pair<std::string, QCheckBox*>> m_categories;
};

}  // namespace corvale
