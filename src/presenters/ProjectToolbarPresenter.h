/*
 * Declares the value types and fixed labels from which the project toolbar, the Build Log header
 * and the version sheet are drawn. The toolbar, logHeader and versionSheet methods fill these
 * types from a ProjectFeature::State, while views take their titles and symbols straight from the
 * constants. Every type defaults operator==, so two presentations compare field by field.
 */
#pragma once

#include "features/ProjectFeature.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// The project's toolbar group with its Distribute and Reset menus, the "Build Log" header row and the version
// sheet.
struct ProjectToolbarPresenter {
  // One entry of the Reset menu; its title and symbol come from the kind, and enabled is off while
  // building is paused.
  struct ResetItem {
    ResetKind kind;
    std::string title;
    std::string symbol;
    bool enabled = true;
    bool operator==(const ResetItem&) const = default;
  };
  // Every flag starts off, and the toolbar method sets each one.
  struct Toolbar {
    bool showsStop = false;  // Stop in place of Build and Build & Run
    // The toolbar method always gives this the same value as buildAndRunEnabled.
    bool buildEnabled = false;
    bool buildAndRunEnabled = false;
    bool archiveEnabled = false;
    // Holds one item per reset kind, in the order of allResetKinds.
    std::vector<ResetItem> resetItems;
    bool operator==(const Toolbar&) const = default;
  };
  // The chevron points down while the log is expanded and right while it is collapsed.
  struct LogHeader {
    std::string chevronSymbol;
    bool showsProgress = false;
    // Set only while the log is collapsed; empty otherwise.
    std::optional<std::string> hint;
    bool operator==(const LogHeader&) const = default;
  };
  // Copies of the project's name and its current version values, taken when the sheet is built.
  struct VersionSheet {
    std::string projectName;
    std::string marketingVersion;
    std::string buildNumber;
    bool operator==(const VersionSheet&) const = default;
  };

  static constexpr std::string_view openInXcodeTitle = "Open in Xcode";
  static constexpr std::string_view openInXcodeSymbol = "arrow.up.forward.app";
  static constexpr std::string_view openInXcodeHelp = "Open this project in Xcode";
  static constexpr std::string_view distributeTitle = "Distribute";
  static constexpr std::string_view distributeSymbol = "square.and.arrow.up";
  static constexpr std::string_view archiveTitle = "Archive for App Store";
  static constexpr std::string_view archiveSymbol = "shippingbox";
  static constexpr std::string_view setVersionTitle = "Set Version\u2026";
  static constexpr std::string_view setVersionSymbol = "number";
  static constexpr std::string_view resetTitle = "Reset";
  static constexpr std::string_view resetSymbol = "arrow.triangle.2.circlepath";
  static constexpr std::string_view clearLogTitle = "Clear Log & Issues";
  static constexpr std::string_view clearLogSymbol = "trash";
  static constexpr std::string_view buildTitle = "Build";
  static constexpr std::string_view buildSymbol = "hammer.fill";
  static constexpr std::string_view buildAndRunTitle = "Build & Run";
  static constexpr std::string_view buildAndRunSymbol = "play.fill";
  static constexpr std::string_view stopTitle = "Stop";
  static constexpr std::string_view stopSymbol = "stop.fill";
  // Holds the same text as ColourName::red in Palette.h.
  static constexpr std::string_view stopColour = "red";
  static constexpr std::string_view logTitle = "Build Log";

  static constexpr std::string_view versionTitle = "App Version";
  static constexpr std::string_view marketingVersionLabel = "Marketing Version";
  static constexpr std::string_view marketingVersionPlaceholder = "1.0.0";
  static constexpr std::string_view buildNumberLabel = "Build";
  static constexpr std::string_view buildNumberPlaceholder = "1";
  // Shown on the version sheet beside the two fields.
  static constexpr std::string_view versionNote =
      "Sets MARKETING_VERSION and CURRENT_PROJECT_VERSION for every target and configuration in the project file.";
  static constexpr std::string_view cancelTitle = "Cancel";
  static constexpr std::string_view saveTitle = "Save";

  // `buildingPaused`: a required update is in force, so nothing that builds or resets may start (Stop still may).
  static Toolbar toolbar(const ProjectFeature::State& state, bool buildingPaused);
  // Progress shows whenever the phase is busy, whether or not the log is expanded.
  static LogHeader logHeader(const ProjectFeature::State& state);
  static VersionSheet versionSheet(const ProjectFeature::State& state);
};

}  // namespace corvale
