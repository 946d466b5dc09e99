#pragma once

#include <string>
#include <vector>

namespace corvale {

// The settings window's tabs, in the order the window shows them.
struct SettingsTab {
  std::string id;  // also the widget's object name suffix
  std::string title;
  std::string symbol;
  bool operator==(const SettingsTab&) const = default;

  static const std::vector<SettingsTab>& all();
};

}  // namespace corvale
