#pragma once

#include "models/Toolchain.h"

#include <optional>
#include <string>
#include <vector>

namespace corvale {

struct OnboardingHeader {
  std::string symbol;
  std::string title;
  std::string subtitle;
  bool operator==(const OnboardingHeader&) const = default;
};

// A symbol beside a title and a detail: the welcome page's features and the last page's numbered tips.
struct OnboardingFeatureRow {
  std::string symbol;
  std::string title;
  std::string detail;
  bool operator==(const OnboardingFeatureRow&) const = default;
};

// One result row of the toolchain check.
struct ToolchainCheckRow {
  std::string id;  // object name suffix
  std::string title;
  bool passed = false;
  std::string detail;
  std::string symbol;
  std::string colour;
  std::string accessibilityLabel;  // "Xcode selected: passed. /Applications/Xcode.app/Contents/Developer"
  bool operator==(const ToolchainCheckRow&) const = default;
};

enum class ToolchainCheckArea { nothing, progress, rows };

// What the onboarding sheet shows for one state of the onboarding feature.
struct OnboardingPresentation {
  int page = 0;  // 0 welcome, 1 requirements, 2 add project
  OnboardingHeader header;
  std::vector<OnboardingFeatureRow> rows;  // welcome and add-project pages

  // Requirements page.
  ToolchainCheckArea checkArea = ToolchainCheckArea::nothing;
  std::vector<ToolchainCheckRow> checks;
  bool showsXcodeSelectFix = false;
  bool checkAgainEnabled = true;

  // Footer.
  std::string stepCaption;
  bool showsBack = false;
  bool showsSkip = false;
  bool showsContinue = false;
  bool showsDone = false;

  bool operator==(const OnboardingPresentation&) const = default;
};

struct OnboardingPresenter {
  static constexpr int pageCount = 3;
  static constexpr const char* lookingForXcode = "Looking for Xcode…";
  static constexpr const char* fixTitle = "Point xcode-select at Xcode";
  static constexpr const char* fixHint = "Run this in Terminal, then press Check Again:";
  static constexpr const char* fixCommand = "sudo xcode-select -s /Applications/Xcode.app/Contents/Developer";

  // `page` is the page's raw value; one outside 0 to 2 shows the first page. `commandKey` names the shortcut
  // modifier in the tips: "⌘" on the Mac, "Ctrl+" where the menus use Control.
  static OnboardingPresentation present(int page, bool isCheckingToolchain, const std::optional<Toolchain>& toolchain,
                                        const std::string& commandKey);
  static std::vector<ToolchainCheckRow> checkRows(const Toolchain& toolchain);
  static std::string addMoreCaption(const std::string& commandKey);
};

// The shortcut modifier as the menus of this platform show it.
std::string platformCommandKey();

}  // namespace corvale
