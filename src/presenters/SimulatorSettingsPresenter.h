#pragma once

#include "models/SlimCategory.h"
#include "models/SlimSettings.h"
#include "runtime/Shared.h"

#include <string>
#include <vector>

namespace corvale {

// One "Keep these services running" toggle.
struct KeptCategoryRow {
  std::string id;
  std::string name;
  std::string caption;  // "≈675 MB · Home and Lock Screen widgets … stop updating."
  bool isOn = false;
  bool operator==(const KeptCategoryRow&) const = default;
};

// What the Simulators tab of the settings window shows.
struct SimulatorSettingsPresentation {
  bool isEnabled = false;
  std::vector<KeptCategoryRow> categories;  // catalogue order
  bool operator==(const SimulatorSettingsPresentation&) const = default;
};

struct SimulatorSettingsPresenter {
  static constexpr const char* reduceTitle = "Reduce simulator memory before Build & Run";
  static constexpr const char* reduceFooter =
      "A fresh simulator runs about 170 background services — Siri, Spotlight, News, photo analysis, iCloud sync — "
      "that most apps never touch. Reducing memory switches them off inside that one simulator, which leaves "
      "roughly a quarter of the processes and memory. Anything an app declares in its entitlements or Info.plist "
      "(push, widgets, HealthKit, …) stays on. The change persists until you restore the simulator, and needs an "
      "iOS 18 or newer runtime.";
  static constexpr const char* keepHeader = "Keep these services running";

  static SimulatorSettingsPresentation present(const SlimSettings& settings,
                                               const std::vector<SlimCategory>& catalogue = SlimCategory::all());

  // Each a single locked change of the shared value; nothing else in it moves, unknown ids included.
  static void setEnabled(Shared<SlimSettings>& settings, bool isEnabled);
  static void setKept(Shared<SlimSettings>& settings, const std::string& categoryID, bool kept);
};

}  // namespace corvale
