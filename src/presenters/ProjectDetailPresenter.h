#pragma once

#include "features/ProjectFeature.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// The detail pane's frame: title, header row pickers and controls, the reset confirmation, and the values the
// destination picker and the simulator maintenance menu share.
struct ProjectDetailPresenter {
  struct PickerItem {
    std::string title;
    std::string tag;  // sent with the selection
    bool operator==(const PickerItem&) const = default;
  };
  struct Picker {
    std::vector<PickerItem> items;
    std::string selectedTag;
    bool operator==(const Picker&) const = default;
  };
  struct Header {
    std::string title;     // the window title
    std::string subtitle;  // the project's path as stored
    Picker scheme;
    Picker configuration;
    bool attachChecked = true;
    bool refreshEnabled = true;
    bool operator==(const Header&) const = default;
  };
  struct ResetDialog {
    ResetKind kind;
    std::string title;  // also the destructive button's label
    std::string message;
    bool operator==(const ResetDialog&) const = default;
  };
  // Another saved project that targets a destination.
  struct ConflictApp {
    UUID id;
    std::string name;
    std::optional<Bytes> icon;
    bool operator==(const ConflictApp&) const = default;
  };

  static constexpr std::string_view schemeLabel = "Scheme";
  static constexpr std::string_view attachTitle = "Attach";
  static constexpr std::string_view attachHelp =
      "On: Build & Run streams the app's logs and lets you Stop it. Off: launch and detach.";
  static constexpr std::string_view refreshTitle = "Refresh";
  static constexpr std::string_view refreshSymbol = "arrow.clockwise";
  static constexpr std::string_view refreshHelp = "Reload schemes and simulators";
  static constexpr std::string_view cancelTitle = "Cancel";

  static Header header(const ProjectFeature::State& state);
  static std::optional<ResetDialog> resetDialog(const ProjectFeature::State& state);
  // The other saved projects whose destination is `destinationID`, in the saved list's order.
  static std::vector<ConflictApp> conflictApps(const ProjectFeature::State& state, const std::string& destinationID);
  // Whether the selected simulator's memory can be changed now.
  static bool canSlim(const ProjectFeature::State& state);
};

}  // namespace corvale
