#pragma once

#include <string>

namespace corvale {

// The texts of the screen that covers the window while a required version is in force.
struct ForcedUpdatePresentation {
  std::string symbol = "arrow.down.circle.fill";
  std::string title = "Corvale needs updating";
  std::string message;
  std::string quitTitle = "Quit Corvale";
  std::string downloadTitle = "Download the Update";
  std::string caption = "Download it, drag it into /Applications, and reopen.";
  bool operator==(const ForcedUpdatePresentation&) const = default;

  static ForcedUpdatePresentation make(const std::string& currentVersion, const std::string& requiredVersion);
};

}  // namespace corvale
