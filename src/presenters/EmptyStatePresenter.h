/*
 * Describes the detail pane's placeholder when no project is selected; only the description
 * depends on input, and it is chosen by whether any project exists.
 */
#pragma once

#include <string>

namespace corvale {

// The detail pane's placeholder while no project is selected.
struct EmptyStatePresentation {
  std::string title = "No Project Selected";
  std::string symbol = "square.stack.3d.up";
  std::string description;
  std::string buttonTitle = "Add Project…";
  std::string buttonSymbol = "plus";
  bool operator==(const EmptyStatePresentation&) const = default;

  // With no projects the text invites adding one; otherwise it points to the sidebar.
  static EmptyStatePresentation make(bool hasProjects) {
    EmptyStatePresentation presentation;
    presentation.description =
        hasProjects ? "Select a project from the sidebar." : "Add an Xcode project or workspace to start building.";
    return presentation;
  }
};

}  // namespace corvale
