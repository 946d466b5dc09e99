/*
 * Builds each onboarding page: welcome at page 0, the toolchain check at page 1, and the
 * add-project steps for any other page, plus the step caption and which navigation buttons show.
 * The check page turns a Toolchain into three pass or fail rows: an Xcode developer directory, a
 * responding xcodebuild, and at least one simulator runtime. Captions take the command-key text as
 * a parameter.
 */
#include "presenters/OnboardingPresenter.h"

#include "presenters/Palette.h"

namespace corvale {

namespace {

// An Xcode app's developer directory ends in this, as in
// "/Applications/Xcode.app/Contents/Developer"; a directory anywhere else fails the check.
constexpr std::string_view selectedSuffix = ".app/Contents/Developer";

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

ToolchainCheckRow checkRow(std::string id, std::string title, bool passed, std::string detail,
                           const char* failedSymbol, std::string_view failedColour) {
  std::string label = title + ": " + (passed ? "passed" : "failed") + ". " + detail;
  return {std::move(id),
          std::move(title),
          passed,
          std::move(detail),
          passed ? "checkmark.circle.fill" : failedSymbol,
          std::string(passed ? ColourName::green : failedColour),
          std::move(label)};
}

}  // namespace

std::string platformCommandKey() {
#ifdef __APPLE__
  // On macOS the symbol sits directly before the letter, as in ⌘O; elsewhere the plus joins them,
  // as in Ctrl+O.
  return "⌘";
#else
  return "Ctrl+";
#endif
}

std::vector<ToolchainCheckRow> OnboardingPresenter::checkRows(const Toolchain& toolchain) {
  const auto& directory = toolchain.developerDirectory;
  bool selected = directory && endsWith(*directory, selectedSuffix);
  // The detail prefers the Xcode version, then the tool's diagnostic, then a fixed message when
  // neither exists.
  std::string xcodebuildDetail = toolchain.xcodeVersion ? *toolchain.xcodeVersion
                                 : toolchain.diagnostic ? *toolchain.diagnostic
                                                        : "xcodebuild did not respond.";
  const auto& runtimes = toolchain.simulatorRuntimeCount;
  // A count of zero and an unknown count both fail.
  bool hasRuntime = runtimes && *runtimes >= 1;
  // Row order matters: the xcode-select fix is decided from the first row, so the Xcode check must
  // stay first. A missing runtime shows as an orange warning, while the other two failures show in
  // red.
  return {
      checkRow("xcode", "Xcode selected", selected,
               directory ? *directory : "xcode-select could not find a developer directory.", "xmark.circle.fill",
               ColourName::red),
      checkRow("xcodebuild", "xcodebuild works", toolchain.xcodeVersion.has_value(), xcodebuildDetail,
               "xmark.circle.fill", ColourName::red),
      checkRow("runtimes", "iOS simulator runtimes", hasRuntime,
               hasRuntime ? std::to_string(*runtimes) + " runtime(s) installed"
                          : "None found. Install one in Xcode ▸ Settings ▸ Components to run on a simulator.",
               "exclamationmark.triangle.fill", ColourName::orange),
  };
}

std::string OnboardingPresenter::addMoreCaption(const std::string& commandKey) {
  return "You can always add more later with the + button, or " + commandKey + "O.";
}

OnboardingPresentation OnboardingPresenter::present(int page, bool isCheckingToolchain,
                                                    const std::optional<Toolchain>& toolchain,
                                                    const std::string& commandKey) {
  // An out-of-range page falls back to the first, so -1 or pageCount shows the welcome page.
  if (page < 0 || page >= pageCount) page = 0;
  OnboardingPresentation shown{.page = page};
  switch (page) {
    case 0:
      shown.header = {"hammer.fill", "Welcome to Corvale",
                      "A control panel for building and running your iOS apps without keeping an Xcode window open "
                      "for each one."};
      shown.rows = {
          {"square.stack.3d.up", "One window, many projects",
           "Each project keeps its own scheme, configuration, and destination."},
          {"memorychip", "A fraction of the memory",
           "Corvale drives xcodebuild and simctl directly, so nothing runs an indexer or a previews process per "
           "project."},
          {"arrow.triangle.2.circlepath", "The reset ladder",
           "Clean, DerivedData, package caches, and stuck processes, ordered so you can start with the cheapest "
           "fix."},
      };
      break;
    case 1:
      shown.header = {"wrench.and.screwdriver", "Checking this Mac",
                      "Corvale runs Xcode's own command-line tools, so it needs a full Xcode installation — not just "
                      "the Command Line Tools."};
      // An earlier result stays on screen while a new check runs.
      if (isCheckingToolchain && !toolchain) {
        // A check that is running with no result yet shows progress; with neither a result nor a
        // running check, the area keeps its default value.
        shown.checkArea = ToolchainCheckArea::progress;
      } else if (toolchain) {
        shown.checkArea = ToolchainCheckArea::rows;
        shown.checks = checkRows(*toolchain);
        // Only the first row, the Xcode selection check, decides whether the xcode-select fix is
        // offered.
        shown.showsXcodeSelectFix = !shown.checks.front().passed;
      }
      // Check Again is disabled only while a check runs, even when earlier rows are on screen.
      shown.checkAgainEnabled = !isCheckingToolchain;
      break;
    default:
      shown.header = {"plus.rectangle.on.folder", "Add your first project",
                      "Pick an .xcodeproj or .xcworkspace — or a folder, and Corvale will find the projects inside "
                      "it."};
      shown.rows = {
          {"1.circle", "Choose a scheme and a destination", "Both are remembered per project."},
          {"2.circle", "Press Build, or Build & Run",
           commandKey + "B and " + commandKey + "R, exactly like Xcode."},
          {"3.circle", "Click an error to open it", "Diagnostics jump straight to the line in Xcode."},
      };
      break;
  }
  // Steps are counted from one, so page 0 reads "Step 1 of" followed by pageCount.
  shown.stepCaption = "Step " + std::to_string(page + 1) + " of " + std::to_string(pageCount);
  // The last page replaces Skip and Continue with Done; Back shows on every page except the first.
  bool last = page == pageCount - 1;
  shown.showsBack = page != 0;
  shown.showsSkip = !last;
  shown.showsContinue = !last;
  shown.showsDone = last;
  return shown;
}

}  // namespace corvale
