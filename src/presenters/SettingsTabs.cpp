/*
 * Builds a fixed list of four settings tabs on the first call and returns it by reference for the
 * program's lifetime.
 */
#include "presenters/SettingsTabs.h"

namespace corvale {

const std::vector<SettingsTab>& SettingsTab::all() {
  static const std::vector<SettingsTab> tabs = {
      {"updates", "Updates", "arrow.down.circle"},
      {"simulators", "Simulators", "iphone"},
      {"agents", "Agents", "terminal"},
      {"storage", "Storage", "internaldrive"},
  };
  return tabs;
}

}  // namespace corvale
