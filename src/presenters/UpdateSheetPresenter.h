#pragma once

#include "models/UpdateManifest.h"
#include "presenters/Palette.h"

#include <optional>
#include <string>
#include <vector>

namespace corvale {

enum class UpdateSheetContent { checking, available, failed, upToDate };

// What the update sheet shows for one state of the update feature.
struct UpdateSheetPresentation {
  UpdateSheetContent content = UpdateSheetContent::upToDate;
  std::string headline;                   // available: "Corvale 1.5 is available"
  std::string detailLine;                 // available: "You have 1.4 · released … · requires macOS 14.0+"
  std::vector<std::string> releaseNotes;  // available; empty: no "What's new"
  std::string failureMessage;             // failed
  std::string upToDateDetail;             // up to date: "Corvale 1.4 is the latest version."
  bool automaticChecks = true;
  // The footer follows the offer alone: a check that started while an offer was set keeps its three buttons.
  bool offersUpdate = false;
  std::string downloadURL;
  bool operator==(const UpdateSheetPresentation&) const = default;
};

struct UpdateSheetPresenter {
  static constexpr const char* checkingText = "Checking for updates…";
  static constexpr const char* whatsNew = "What's new";
  static constexpr const char* browserCaption =
      "Downloading opens your browser. Replace Corvale in /Applications, then relaunch.";
  static constexpr const char* failureTitle = "Couldn't check for updates";
  static constexpr const char* upToDateTitle = "You're up to date";
  static SymbolMark failureMark() { return {"exclamationmark.triangle.fill", std::string(ColourName::orange)}; }
  static SymbolMark upToDateMark() { return {"checkmark.circle.fill", std::string(ColourName::green)}; }

  static UpdateSheetPresentation present(bool isChecking, const std::optional<UpdateManifest>& available,
                                         const std::optional<std::string>& errorMessage, bool automaticChecks,
                                         const std::string& appVersion);
  // "You have 1.4", then "released …" and "requires macOS …+" when the manifest gives them, joined by " · ".
  static std::string detailLine(const UpdateManifest& manifest, const std::string& appVersion);
};

}  // namespace corvale
