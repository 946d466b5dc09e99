#pragma once

#include "features/ProjectFeature.h"
#include "presenters/Mark.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// The status row under the header and the simulator controls beside the destination button.
struct StatusRowPresenter {
  struct Row {
    SymbolMark mark;
    bool pulsing = false;
    std::string title;
    std::optional<std::string> elapsed;
    int errors = 0;    // shown when above 0
    int warnings = 0;  // shown when above 0
    std::optional<std::string> message;
    bool operator==(const Row&) const = default;
  };
  struct SimulatorControls {
    bool bootEnabled = false;
    bool maintenanceEnabled = false;
    std::optional<std::string> summary;  // the menu's first, plain item
    bool reduceEnabled = false;
    bool restoreEnabled = false;
    bool operator==(const SimulatorControls&) const = default;
  };

  static constexpr std::string_view bootSymbol = "power";
  static constexpr std::string_view bootHelp = "Boot the selected simulator";
  static constexpr std::string_view openSymbol = "macwindow";
  static constexpr std::string_view openHelp = "Open the Simulator app";
  static constexpr std::string_view maintenanceSymbol = "wrench.and.screwdriver";
  static constexpr std::string_view maintenanceHelp =
      "Reduce memory, restore background services, or erase the selected simulator";
  static constexpr std::string_view maintenanceName = "Simulator maintenance";
  static constexpr std::string_view reduceTitle = "Reduce Simulator Memory";
  static constexpr std::string_view reduceSymbol = "memorychip";
  static constexpr std::string_view restoreTitle = "Restore Background Services";
  static constexpr std::string_view restoreSymbol = "arrow.counterclockwise";
  static constexpr std::string_view eraseTitle = "Erase Content & Settings";

  static Row row(const ProjectFeature::State& state);
  static SimulatorControls simulatorControls(const ProjectFeature::State& state);
  // "Reduced memory — 12 background services off · 38 processes, 1.2 GB"; none when nothing is known.
  static std::optional<std::string> footprintSummary(const SimulatorSlimStatus& status);
};

}  // namespace corvale
